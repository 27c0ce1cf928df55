/*
 * Declares one factory per test class, so a caller needs only QObject.
 */
#pragma once

#include <QObject>
#include <memory>
#include <vector>

namespace kw::test {
QObject* makeEngineTest();
QObject* makeEditorTest();
QObject* makeDisplayTest();
QObject* makeRandomToneTest();
QObject* makeToneNameDialogTest();
QObject* makeAccessibilityTest();
} // namespace kw::test
