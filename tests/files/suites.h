/*
 * Declares the factories of the file test objects and the function that gathers them into one
 * owning list.
 */
#pragma once

#include <QObject>
#include <memory>
#include <vector>

namespace kw::test {
std::vector<std::unique_ptr<QObject>> fileSuites();
QObject* makeToneFileTest();
QObject* makeToneBankTest();
QObject* makeSequenceFileTest();
QObject* makeIniFileTest();
QObject* makeSettingsTest();
QObject* makeFileIoTest();
QObject* makeFileDialogTest();
QObject* makeFileDialogLogicTest();
} // namespace kw::test
