/*
 * Declares the suite factories; main owns and deletes what they return.
 */
#pragma once

#include <QObject>

namespace kw::test {
QObject* makeMidiOutputTest();
QObject* makeRtMidiServicesTest();
} // namespace kw::test
