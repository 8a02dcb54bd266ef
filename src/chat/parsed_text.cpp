/*
 * Finds e-mail addresses, web addresses and phone numbers in a text and gives each one a target to
 * open. One combined expression scans the text from left to right, then the separate expressions
 * decide the type of each hit, and the type decides the target. The matches come out in text order
 * and never overlap.
 */
#include "chat/parsed_text.h"

namespace telvana::chat
{

const QString &emailPattern()
{
    static const QString pattern = QStringLiteral(R"(\b[\w\.-]+@[\w\.-]+\.\w{2,4}\b)");
    return pattern;
}

const QString &phonePattern()
{
    // The country part and the separators are optional, so both "+1 (555) 123-4567" and
    // "5551234567" match.
    static const QString pattern
        = QStringLiteral(R"((\+?( |-|\.)?\d{1,2}( |-|\.)?)?(\(?\d{3}\)?|\d{3})( |-|\.)?(\d{3}( |-|\.)?\d{4}))");
    return pattern;
}

const QString &urlPattern()
{
    // Top-level names that count as the end of a domain, in order.
    static const QString endings = QStringLiteral(
        "com|net|org|edu|gov|mil|aero|asia|biz|cat|coop|info|int|jobs|xyz|online|site|tech|store|mobi|museum|name|"
        "post|pro|tel|travel|dev|app|blog|design|digital|cloud|media|chat|finance|world|group|today|news|team|"
        "center|zone|company|xxx|ac|ad|ae|af|ag|ai|al|am|an|ao|aq|ar|as|at|au|aw|ax|az|ba|bb|bd|be|bf|bg|bh|bi|bj|"
        "bm|bn|bo|br|bs|bt|bv|bw|by|bz|ca|cc|cd|cf|cg|ch|ci|ck|cl|cm|cn|co|cr|cs|cu|cv|cx|cy|cz|dd|de|dj|dk|dm|do|"
        "dz|ec|ee|eg|eh|er|es|et|eu|fi|fj|fk|fm|fo|fr|ga|gb|gd|ge|gf|gg|gh|gi|gl|gm|gn|gp|gq|gr|gs|gt|gu|gw|gy|hk|"
        "hm|hn|hr|ht|hu|id|ie|il|im|in|io|iq|ir|is|it|je|jm|jo|jp|ke|kg|kh|ki|km|kn|kp|kr|kw|ky|kz|la|lb|lc|li|lk|"
        "lr|ls|lt|lu|lv|ly|ma|mc|md|me|mg|mh|mk|ml|mm|mn|mo|mp|mq|mr|ms|mt|mu|mv|mw|mx|my|mz|na|nc|ne|nf|ng|ni|nl|"
        "no|np|nr|nu|nz|om|pa|pe|pf|pg|ph|pk|pl|pm|pn|pr|ps|pt|pw|py|qa|re|ro|rs|ru|rw|sa|sb|sc|sd|se|sg|sh|si|sj|"
        "ja|sk|sl|sm|sn|so|sr|ss|st|su|sv|sx|sy|sz|tc|td|tf|tg|th|tj|tk|tl|tm|tn|to|tp|tr|tt|tv|tw|tz|ua|ug|uk|us|"
        "uy|uz|va|vc|ve|vg|vi|vn|vu|wf|ws|ye|yt|yu|za|zm|zw");
    // The word boundary after the endings makes the engine try further ones: in "example.company"
    // the ending "com" fails because a letter follows, and "company" is found later. A path or
    // query runs up to a space, angle bracket or quote.
    static const QString pattern = QStringLiteral(R"(\b(?:https?://)?(?:www\.)?(?:[\w-]+\.)+(?:)") + endings
        + QStringLiteral(R"()\b(?:[/?][^\s<>"']*)?)");
    return pattern;
}

namespace
{

// With Unicode properties, \w and \b also cover letters outside ASCII, so "bücher.de" is matched
// whole.
constexpr auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

struct Patterns {
    QRegularExpression combined;
    QRegularExpression email;
    QRegularExpression url;
    QRegularExpression phone;
};

const Patterns &patterns()
{
    static const Patterns compiled {
        QRegularExpression(QStringLiteral("(") + emailPattern() + QStringLiteral("|") + urlPattern()
                + QStringLiteral("|") + phonePattern() + QStringLiteral(")"),
            options),
        QRegularExpression(emailPattern(), options),
        QRegularExpression(urlPattern(), options),
        QRegularExpression(phonePattern(), options),
    };
    return compiled;
}

} // namespace

QString linkTarget(ParsedType type, const QString &match)
{
    switch (type) {
    case ParsedType::EMAIL:
        return QStringLiteral("mailto:") + match;
    case ParsedType::PHONE:
        return QStringLiteral("tel:") + match;
    case ParsedType::URL:
        break;
    }
    if (match.startsWith(QLatin1String("http://")) || match.startsWith(QLatin1String("https://")))
        return match;
    return QStringLiteral("http://") + match;
}

QList<TextMatch> parseLinks(const QString &text)
{
    QList<TextMatch> found;
    const Patterns &p = patterns();
    auto it = p.combined.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString matched = match.captured(0);
        if (matched.isEmpty())
            continue;
        // The type is that of the first pattern, in list order, that finds
        // anything in the matched text.
        std::optional<ParsedType> type;
        if (p.email.match(matched).hasMatch())
            type = ParsedType::EMAIL;
        else if (p.url.match(matched).hasMatch())
            type = ParsedType::URL;
        else if (p.phone.match(matched).hasMatch())
            type = ParsedType::PHONE;
        if (!type)
            continue;
        // Positions count QString's UTF-16 units, so they index the text directly: "see
        // example.com" gives start 4 and length 11.
        found.append(
            { int(match.capturedStart(0)), int(match.capturedLength(0)), *type, matched, linkTarget(*type, matched) });
    }
    return found;
}

} // namespace telvana::chat
