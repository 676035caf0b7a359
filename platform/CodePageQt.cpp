/*
 * Converts between code-page bytes and QString one unit at a time through codepage::ToUnicode and
 * codepage::FromUnicode, so a string's byte length equals its UTF-16 length except where a
 * surrogate pair collapses to one '?'.
 */
#include "platform/CodePageQt.h"

#include "platform/CodePage.h"

QString ToQt(std::string_view bytes) {
    QString out;
    out.resize(qsizetype(bytes.size()));
    QChar* dst = out.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(char16_t(codepage::ToUnicode(static_cast<unsigned char>(bytes[i]))));
    return out;
}

std::string FromQt(const QString& text) {
    std::string out;
    out.reserve(std::size_t(text.size()));
    const QChar* src = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = src[i].unicode();
        // A lone surrogate without its partner goes to FromUnicode like any other unit.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1].unicode())) {
            ++i;  // one character outside the code page, written as two units
            out.push_back('?');
            continue;
        }
        int b = codepage::FromUnicode(c);
        out.push_back(b < 0 ? '?' : char(b));
    }
    return out;
}
