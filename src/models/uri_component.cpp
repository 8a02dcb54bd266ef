/*
 * Percent-decodes a text in two passes: escapes become raw bytes first, then the whole buffer is
 * read as UTF-8, because one character may span several escapes, as "%C3%A9" does. A failure in
 * either pass returns the input, never a half-decoded text.
 */
#include "models/uri_component.h"

#include <QByteArray>
#include <QStringDecoder>

namespace telvana
{

namespace
{

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QString safeDecodeUriComponent(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c != '%') {
            out.append(c);
            continue;
        }
        // Both digits must lie inside the input: in "a%4" the "%" is at 1, and 1 + 2 >= 3 ends the
        // decoding.
        if (i + 2 >= in.size())
            return text;
        const int hi = hexValue(in.at(i + 1));
        const int lo = hexValue(in.at(i + 2));
        if (hi < 0 || lo < 0)
            return text;
        out.append(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(out);
    if (decoder.hasError())
        return text;
    return decoded;
}

} // namespace telvana
