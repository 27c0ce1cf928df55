/*
 * Lets one main run test classes that stay private to their source files.
 */
#pragma once

#include <QObject>
#include <memory>
#include <vector>

namespace kw::test {
std::vector<std::unique_ptr<QObject>> coreSuites();
QObject* makeToneRecordTest();
QObject* makeSysExTest();
QObject* makeExploreTest();
} // namespace kw::test
