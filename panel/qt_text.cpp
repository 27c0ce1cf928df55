/*
 * Converts between the program's byte strings and QString: as plain UTF-8, losslessly for bytes
 * that may not be UTF-8, one character per byte for tone names, and by percent-decoding for file
 * URLs. The lossless pair depends on utf8Sequence being strict, because whatever it refuses is
 * carried byte by byte as lone surrogates that the way back recognises.
 */
#include "panel/qt_text.h"

namespace kw {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string fromQString(const QString& text) {
    return text.toUtf8().toStdString();
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s` (no
// overlong forms, no surrogates, nothing above U+10FFFF), 0 when there is
// none; its character goes to `code`.
size_t utf8Sequence(std::string_view s, char32_t& code) {
    // char may be signed; the masks and comparisons below need values 0..255. `s` must not be
    // empty, since byte 0 is read at once.
    const auto byte = [&s](size_t i) {
        return static_cast<unsigned char>(s[i]);
    };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80) {
        code = b0;
        return 1;
    }
    size_t length;
    // The smallest code that needs this length; a smaller result is an overlong form.
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, code = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, code = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, code = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // C0 AF would decode to 2F, below 80, and is refused. ED B2 80 would give U+DC80, which must
    // stay reserved for a carried byte 80, or the way back could not tell the two apart.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString losslessToQString(std::string_view bytes) {
    QString out;
    out.reserve(qsizetype(bytes.size()));
    while (!bytes.empty()) {
        char32_t code = 0;
        const size_t n = utf8Sequence(bytes, code);
        if (n == 0) {
            // Only one byte is consumed, so decoding resumes at the next: 41 E9 42 becomes 'A',
            // U+DCE9, 'B'. ASCII bytes never come here, so the surrogates lie in DC80..DCFF.
            out += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes.front())));
            bytes.remove_prefix(1);
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            out += QChar(QChar::highSurrogate(code));
            out += QChar(QChar::lowSurrogate(code));
        } else {
            out += QChar(char16_t(code));
        }
        bytes.remove_prefix(n);
    }
    return out;
}

std::string losslessFromQString(const QString& text) {
    std::string out;
    out.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Pairs are tested first because their low half can fall into the carried range: U+10080
        // is D800 DC80 and must stay one character.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += fromQString(text.mid(i, 2));
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            out += static_cast<char>(c - 0xDC00);
        } else {
            out += fromQString(QString(QChar(c)));
        }
    }
    return out;
}

QString toneNameToQString(std::string_view name) {
    QString out;
    out.reserve(qsizetype(name.size()));
    // Without the unsigned cast a signed char E9 would widen to FFE9 instead of 00E9.
    for (char c : name)
        out += QChar(char16_t(static_cast<unsigned char>(c)));
    return out;
}

std::string toneNameFromQString(const QString& name) {
    std::string out;
    out.reserve(size_t(name.size()));
    // Works on UTF-16 units, so a character beyond U+FFFF becomes two question marks.
    for (QChar c : name)
        out += c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?';
    return out;
}

std::string localFileBytes(const QUrl& url) {
    // Without a host, a path encoded as /a%E9 gives "/a" and the single byte E9, which a detour
    // through QString's UTF-8 would lose.
    if (!url.host().isEmpty())
        return fromQString(url.toLocalFile());
    // A fully encoded path is plain ASCII; the bytes it encodes are the name.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8()).toStdString();
}

} // namespace kw
