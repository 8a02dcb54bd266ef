/*
 * Extracts numbers and user names from SIP texts, compares phone numbers and prepares names for
 * display. The functions share no changing state; their regular expressions are compiled once, on
 * first use.
 */
#include "services/helpers/str_helper.h"

#include <QRegularExpression>
#include <algorithm>

namespace telvana
{

std::optional<QString> StrHelper::getPhoneNumberFromDiversion(const QString &header)
{
    static const QRegularExpression expression(QStringLiteral("<sip:(\\d+)@"));
    const auto match = expression.match(header);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

bool StrHelper::comparePhoneNumbers(const QString &a, const std::optional<QString> &b)
{
    // An absent number equals nothing, not even an empty text.
    if (!b)
        return false;
    // remove deletes every match, so the \A anchor is what limits it to the start: "+12+3" becomes
    // "12+3".
    static const QRegularExpression leadingPlus(QStringLiteral("\\A\\+"));
    return QString(a).remove(leadingPlus) == QString(*b).remove(leadingPlus);
}

QString StrHelper::extractNineDigits(const QString &text)
{
    if (text.size() < 9)
        throw std::out_of_range("Phone number must be at least 9 digits long");
    return text.right(9);
}

QString StrHelper::getSipUsername(const QString &text)
{
    // The capture stops before "@" or ">", and the "@" may be missing: both "sip:100@host" and
    // "<sip:100>" give "100".
    static const QRegularExpression expression(QStringLiteral("(?:sip:|<sip:)([^@>]+)@?"));
    const auto match = expression.match(text);
    return match.hasMatch() ? match.captured(1) : text;
}

namespace
{
bool isBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}
} // namespace

bool StrHelper::hasBidiControls(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), isBidiControl);
}

QString StrHelper::withoutBidiControls(const QString &text)
{
    if (!hasBidiControls(text))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!isBidiControl(c))
            out.append(c);
    }
    return out;
}

QString StrHelper::ellipsis(int maxLength, const QString &text)
{
    // The dots come on top of maxLength: with 5, "abcdefg" gives "abcde...". QString::left returns
    // the whole text for a negative count, hence the clamp to 0.
    if (text.size() > maxLength)
        return text.left(std::max(maxLength, 0)) + QStringLiteral("...");
    return text;
}

QString StrHelper::getInitials(const QString &text)
{
    try {
        if (text.isEmpty())
            return {};
        if (text.size() == 1)
            return text;
        static const QRegularExpression blanks(QStringLiteral(" +"));
        // A run of blanks is one separator, so "john  smith" still gives "JS". Trimming first
        // keeps a leading blank from producing an empty first word.
        const QStringList words = text.trimmed().toUpper().split(blanks);
        if (words.size() == 1)
            return words.first().left(2);
        return words.at(0).left(1) + words.at(1).left(1);
    } catch (...) {
        return {};
    }
}

} // namespace telvana
