// Where the program's text meets Qt. The program keeps text from outside
// (paths, device names, typed text, and the messages that quote them) as
// UTF-8 bytes; these are the only conversions to and from QString.
#pragma once

#include <QString>
#include <QUrl>
#include <string>
#include <string_view>

namespace kw {

QString toQString(std::string_view text);
std::string fromQString(const QString& text);

// Bytes that may not be UTF-8 (a file name, a command-line argument) carried
// through Qt without loss: UTF-8 sequences become their characters, any
// other byte b the lone surrogate U+DC00 + b, which no UTF-8 text holds, and
// losslessFromQString gives the bytes back exactly. Only for carrying (the
// command-line parser): what is shown goes through toQString, which shows a
// byte that is not UTF-8 as the replacement character.
QString losslessToQString(std::string_view bytes);
std::string losslessFromQString(const QString& text);

// The path a local file URL names, as its bytes: the URL's percent-encoding
// carries a file name that is not UTF-8 exactly. A URL with a host gives
// the path Qt makes of it.
std::string localFileBytes(const QUrl& url);

// The tone name is the instrument's ten bytes, one per character: each
// character is the byte's own code. A character with a code above 255,
// which no name byte can hold, becomes '?'.
QString toneNameToQString(std::string_view name);
std::string toneNameFromQString(const QString& name);

} // namespace kw
