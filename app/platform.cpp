#include "app/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include "app/options.h"

namespace kw {

namespace {

std::string toPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

PlatformFacts platformFacts(const QWidget* window) {
    PlatformFacts f;
    const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        f.logicalDpi = screen->logicalDotsPerInch();
        f.screenHeight = screen->geometry().height();
    }
    f.currentDirectory = toPath(QDir::currentPath());
    return f;
}

std::string settingsFileFor(const Options& options) {
    return settingsFilePath(
        toPath(options.iniPath), toPath(QCoreApplication::applicationDirPath()),
        toPath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)),
        folderWritable);
}

} // namespace kw
