/*
 * Declares the factories that main calls to create the test objects.
 */
#pragma once

#include <QObject>

namespace kw::test {
QObject* makeHelpTopicsTest();
QObject* makeHelpWindowTest();
} // namespace kw::test
