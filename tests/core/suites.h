#pragma once

#include <QObject>
#include <vector>

namespace kw::test {
std::vector<QObject*> coreSuites();
QObject* makeToneRecordTest();
QObject* makeSysExTest();
} // namespace kw::test
