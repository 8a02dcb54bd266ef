/*
 * Keeps the dial pad's decisions apart from its widgets: a fixed key table, the cleaning of edited
 * text, the tones an edit yields and the outcomes of the call and SMS keys. For a keyboard edit,
 * the inserted characters are worked out first and reduced to tones, and the whole text is
 * filtered separately. The functions take plain values and return plain values; the key table and
 * the patterns are built once and then shared.
 */
#include "bloc/dialer/dialer_rules.h"

#include <QRegularExpression>

namespace telvana
{

namespace
{

// A long press starts out the same as a tap, in both text and tone; a key that differs is changed
// after this call.
DialerKeyInfo digit(DialerKey key, const QString &label, const QString &second, bool hasSecond, const QString &typed)
{
    return DialerKeyInfo { key, label, second, hasSecond, typed, typed, true };
}

} // namespace

const QList<DialerKeyInfo> &dialerKeys()
{
    // The entries must stay in the order of the enum, because dialerKeyInfo uses the enum value as
    // the index.
    static const QList<DialerKeyInfo> keys = [] {
        QList<DialerKeyInfo> out;
        out << digit(DialerKey::one, QStringLiteral("1"), QStringLiteral(" "), true, QStringLiteral("1"))
            << digit(DialerKey::two, QStringLiteral("2"), QStringLiteral("ABC"), true, QStringLiteral("2"))
            << digit(DialerKey::three, QStringLiteral("3"), QStringLiteral("DEF"), true, QStringLiteral("3"))
            << digit(DialerKey::four, QStringLiteral("4"), QStringLiteral("GHI"), true, QStringLiteral("4"))
            << digit(DialerKey::five, QStringLiteral("5"), QStringLiteral("JKL"), true, QStringLiteral("5"))
            << digit(DialerKey::six, QStringLiteral("6"), QStringLiteral("MNO"), true, QStringLiteral("6"))
            << digit(DialerKey::seven, QStringLiteral("7"), QStringLiteral("PQRS"), true, QStringLiteral("7"))
            << digit(DialerKey::eight, QStringLiteral("8"), QStringLiteral("TUV"), true, QStringLiteral("8"))
            << digit(DialerKey::nine, QStringLiteral("9"), QStringLiteral("WXYZ"), true, QStringLiteral("9"))
            << digit(DialerKey::asterisk, QString(QChar(0xFF0A)), QString(), false, QStringLiteral("*"));
        DialerKeyInfo zero
            = digit(DialerKey::zero, QStringLiteral("0"), QStringLiteral("+"), true, QStringLiteral("0"));
        // Holding zero types "+", which is not a telephone tone, so the long press sends none.
        zero.longTyped = QStringLiteral("+");
        zero.longSendsTone = false;
        out << zero << digit(DialerKey::hash, QStringLiteral("#"), QString(), false, QStringLiteral("#"));
        // An empty typed text marks these as icon keys; the view relies on that to choose the kind
        // of button.
        out << DialerKeyInfo { DialerKey::sms, {}, {}, false, {}, {}, false }
            << DialerKeyInfo { DialerKey::call, {}, {}, false, {}, {}, false }
            << DialerKeyInfo { DialerKey::remove, {}, {}, false, {}, {}, false };
        return out;
    }();
    return keys;
}

const DialerKeyInfo &dialerKeyInfo(DialerKey key)
{
    // For example, DialerKey::zero has the value 10 and finds the eleventh entry. The reference
    // stays valid because the list is static.
    return dialerKeys().at(static_cast<int>(key));
}

std::optional<DialerFilterResult> filterDialerInput(const QString &oldText, const QString &newText, int newCursor)
{
    try {
        if (newText.isEmpty())
            return DialerFilterResult { QString(), 0 };
        // Unchanged text keeps the caller's cursor and skips the cleaning.
        if (newText == oldText)
            return DialerFilterResult { newText, newCursor };
        static const QRegularExpression brackets(QStringLiteral("[()]"));
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        static const QRegularExpression notPlusDigits(QStringLiteral("[^+0-9]"));
        static const QRegularExpression notServiceCode(QStringLiteral("[^(\\d*\\*)?\\+?\\d*$]"));
        static const QRegularExpression notWord(QStringLiteral("[^A-Za-z0-9_]"));
        QString text = newText;
        // Brackets and blanks go first so that they cannot hide a leading plus: "(+7) 12" becomes
        // "+712" and then takes the plus branch.
        text.remove(brackets);
        text.remove(blanks);
        text = text.trimmed();
        if (text.startsWith(QLatin1Char('+')))
            text.remove(notPlusDigits);
        else if (text.contains(QLatin1Char('*')))
            text.remove(notServiceCode);
        else
            text.remove(notWord);
        // The cursor keeps its distance from the end of the text. With " 12" and cursor 0 this
        // gives 2 + 0 - 3 = -1, which the clamp raises to 0.
        int cursor = text.size() + newCursor - newText.size();
        cursor = std::clamp(cursor, 0, int(text.size()));
        return DialerFilterResult { text, cursor };
    } catch (...) {
        return std::nullopt;
    }
}

QString insertedDialerText(const QString &before, const QString &after, int cursor)
{
    // From "12" to "132" with cursor 2, one character was added and the insertion starts at 1.
    const qsizetype added = after.size() - before.size();
    const qsizetype start = cursor - added;
    if (added <= 0 || start < 0 || cursor > after.size())
        return {};
    // Both sides of the insertion must match the old text; replacing the "2" of "123" by "45"
    // fails here and yields nothing.
    if (QStringView(after).left(start) != QStringView(before).left(start)
        || QStringView(after).mid(cursor) != QStringView(before).mid(start))
        return {};
    return after.mid(start, added);
}

QString dtmfTonesOf(const QString &typed)
{
    QString tones;
    for (const QChar c : typed) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('*') || c == QLatin1Char('#'))
            tones += c;
    }
    return tones;
}

DialerCallDecision dialerCallDecision(const QString &text, int liveCalls)
{
    // Empty text is tested before the call limit, so it asks for a number even with five live
    // calls; otherwise four still allow a call and five do not.
    if (text.isEmpty())
        return DialerCallDecision::fillNumber;
    if (liveCalls < 5)
        return DialerCallDecision::call;
    return DialerCallDecision::tooManyCalls;
}

DialerSmsDecision dialerSmsDecision(const QString &text)
{
    if (text.isEmpty())
        return DialerSmsDecision::enterNumber;
    if (checkNumberIsFull(text))
        return DialerSmsDecision::openChat;
    return DialerSmsDecision::enterFullNumber;
}

} // namespace telvana
