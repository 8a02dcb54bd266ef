/*
 * Turns .env text into a key-to-value map in one pass, sharing no state between calls. The bytes
 * are decoded as a whole first, so one bad sequence rejects the entire text, while a malformed
 * line costs only itself and leaves a note for the caller. Empty input gives an empty map, not
 * nullopt.
 */
#include "app/dot_env.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace telvana
{

std::optional<QHash<QString, QString>> DotEnv::parse(const QByteArray &text, QStringList *problems)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString, so hasError() has an answer only after
    // it.
    const QString decoded = decoder.decode(text);
    if (decoder.hasError())
        return std::nullopt;

    static const QRegularExpression keyPattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    QHash<QString, QString> values;
    const QStringList lines = decoded.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1String("export ")))
            line = line.mid(7).trimmed();
        // The first "=" splits, so "A=b=c" gives key A and value "b=c".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? QString() : line.left(eq).trimmed();
        if (eq < 0 || !keyPattern.match(key).hasMatch()) {
            if (problems)
                problems->append(QStringLiteral("line %1: not KEY=VALUE").arg(i + 1));
            continue;
        }
        QString value = line.mid(eq + 1).trimmed();
        // The size check keeps a lone quote from counting as its own closing one.
        const bool quoted = value.size() >= 2
            && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
            && value.endsWith(value.front());
        if (quoted) {
            value = value.mid(1, value.size() - 2);
        } else {
            // "x # note" gives "x", but "x#1" stays whole.
            const qsizetype comment = value.indexOf(QLatin1String(" #"));
            if (comment >= 0)
                value = value.left(comment).trimmed();
        }
        values.insert(key, value);
    }
    return values;
}

} // namespace telvana
