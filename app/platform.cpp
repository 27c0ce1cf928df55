#include "app/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include "app/options.h"
#include "panel/qt_text.h"

namespace kw {

PlatformFacts platformFacts(const QWidget* window) {
    PlatformFacts f;
    const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        f.logicalDpi = screen->logicalDotsPerInch();
        f.screenHeight = screen->geometry().height();
    }
    f.currentDirectory = fromQString(QDir::currentPath());
    return f;
}

std::string settingsFileFor(const Options& options) {
    return settingsFilePath(
        fromQString(options.iniPath), fromQString(QCoreApplication::applicationDirPath()),
        fromQString(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)),
        folderWritable);
}

} // namespace kw
