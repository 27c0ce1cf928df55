/*
 * Gathers screen facts for the settings code and works out where the settings file and the display
 * font are. The functions that take a program folder do the work on paths alone; the shorter
 * settingsFileFor() supplies the running program's folder.
 */
#include "app/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include "app/options.h"
#include "app/version.h"
#include "core/file_io.h"
#include "panel/qt_text.h"

namespace kw {

namespace {

// The per-user folder for Knobwerk's settings.
QString configFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/knobwerk");
}

} // namespace

PlatformFacts platformFacts(const QWidget* window) {
    PlatformFacts f;
    // There may be no screen at all. The screen fields then keep the defaults of PlatformFacts,
    // and only the directory is filled in.
    const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        f.logicalDpi = screen->logicalDotsPerInch();
        f.screenHeight = screen->geometry().height();
    }
    f.currentDirectory = currentFolder();
    return f;
}

// Both sides are canonical paths, so a symbolic link to the build folder still matches. A path
// that does not exist gives an empty string; without the isEmpty() test, a missing build folder
// would equal any missing program folder.
bool isBuildTree(const QString& programFolder) {
    const QString build = QFileInfo(QStringLiteral(KNOBWERK_BUILD_BIN_DIR)).canonicalFilePath();
    return !build.isEmpty() && QFileInfo(programFolder).canonicalFilePath() == build;
}

std::string settingsFileFor(const Options& options) {
    // Needs the application object, which knows the program's folder.
    return settingsFileFor(options, QCoreApplication::applicationDirPath());
}

std::string settingsFileFor(const Options& options, const QString& programFolder) {
    return settingsFilePath(losslessFromQString(options.iniPath), fromQString(programFolder),
                            isBuildTree(programFolder), fromQString(configFolder()));
}

QString dataFolder(const QString& programFolder) {
    const QDir program(programFolder);
    if (program.exists(QStringLiteral("JX8P.FNT")))
        return programFolder;
    // cleanPath() resolves the ".." steps by text alone: "/usr/bin" with "../share/knobwerk" gives
    // "/usr/share/knobwerk". Whether the font is there is not checked.
    return QDir::cleanPath(program.filePath(QStringLiteral(KNOBWERK_DATA_FROM_BIN)));
}

} // namespace kw
