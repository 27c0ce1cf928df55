#include "panel/qt_text.h"

namespace kw {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string fromQString(const QString& text) {
    return text.toUtf8().toStdString();
}

QString toneNameToQString(std::string_view name) {
    QString out;
    out.reserve(qsizetype(name.size()));
    for (char c : name)
        out += QChar(char16_t(static_cast<unsigned char>(c)));
    return out;
}

std::string toneNameFromQString(const QString& name) {
    std::string out;
    out.reserve(size_t(name.size()));
    for (QChar c : name)
        out += c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?';
    return out;
}

} // namespace kw
