/*
 * Checks links before passing them to an opener, and decodes percent-encoded text. A link must
 * parse, carry a scheme and have that scheme on the allowed list before the opener sees it; each
 * failure on the way is logged and reported through one shared exit. Decoding is all or nothing:
 * one bad escape or invalid UTF-8 returns the input unchanged.
 */
#include "services/helpers/uri_helper.h"

#include "app/app_logs.h"

#include <QStringDecoder>

namespace telvana
{

namespace
{

bool isAllowedScheme(const QString &scheme)
{
    static const QStringList allowed { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
        QStringLiteral("tel") };
    return allowed.contains(scheme.toLower());
}

int hexValue(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

} // namespace

bool UriHelper::launch(const QString &url, const FailureNotice &onFailure, LinkOpener &opener)
{
    // Each failure branch returns through this lambda, so the notice and the false result stay
    // together.
    const auto fail = [&] {
        if (onFailure)
            onFailure(QStringLiteral("Could not launch ") + url);
        return false;
    };
    // Strict mode rejects malformed input that QUrl would otherwise try to repair. "example.com"
    // still parses, as a relative URL, which is why the scheme is tested too.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) {
        log.w("UriHelper", QStringLiteral("launch: not a link: ") + url);
        return fail();
    }
    if (!isAllowedScheme(parsed.scheme())) {
        log.w("UriHelper", QStringLiteral("launch: refused the scheme \"%1\" of ").arg(parsed.scheme()) + url);
        return fail();
    }
    try {
        // An opener that returns false and one that throws both end at the fail() below.
        if (opener.openUrl(parsed))
            return true;
        log.w("UriHelper", QStringLiteral("launch: the desktop did not open ") + url);
    } catch (const std::exception &error) {
        log.e("UriHelper", QStringLiteral("launch: ") + url, error);
    } catch (...) {
        log.e("UriHelper", QStringLiteral("launch: ") + url, "unknown failure");
    }
    return fail();
}

void UriHelper::mailTo(const QString &address, const FailureNotice &onFailure, LinkOpener &opener)
{
    launch(QStringLiteral("mailto:") + address, onFailure, opener);
}

QString UriHelper::safeDecodeUri(const std::optional<QString> &text)
{
    if (!text)
        return {};
    if (!text->contains(QLatin1Char('%')))
        return *text;
    // An escape stands for a byte, not a character, so decoding works on UTF-8 bytes: "%C3%A9"
    // gives two bytes that form one letter.
    const QByteArray utf8 = text->toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (c != '%') {
            bytes.append(c);
            continue;
        }
        // An escape needs two more bytes, so "50%" and "5%4" come back unchanged.
        if (i + 2 >= utf8.size())
            return *text;
        const int high = hexValue(QLatin1Char(utf8.at(i + 1)));
        const int low = hexValue(QLatin1Char(utf8.at(i + 2)));
        if (high < 0 || low < 0)
            return *text;
        // For "%41" this is 4 * 16 + 1 = 65, the letter "A".
        bytes.append(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // A stateless decoder reports a sequence cut off at the end as an error instead of keeping it
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return *text;
    return decoded;
}

} // namespace telvana
