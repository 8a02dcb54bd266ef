/*
 * Measures a text in SMS units and segments by checking each UTF-16 unit against two character
 * sets. A single unit outside both sets moves the whole text to the UTF-16 count with its smaller
 * segments. textCount() gives the length, smsCount() divides it by the segment capacity, and
 * isSmsLimitExceeded() compares the result with maxSegments.
 */
#include "services/sms_count_service.h"

#include <cmath>

namespace telvana
{

const QString &SMSCountService::basicSet()
{
    static const QString set = [] {
        const char16_t units[] = { u'@', 0x00A3, u'$', 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC, 0x00F2, 0x00C7, u'\n',
            0x00D8, 0x00F8, u'\r', 0x00C5, 0x00E5, 0x0394, u'_', 0x03A6, 0x0393, 0x039B, 0x03A9, 0x03A0, 0x03A8, 0x03A3,
            0x0398, 0x039E, 0x00C6, 0x00E6, 0x00DF, 0x00C9, u' ', u'!', u'"', u'#', 0x00A4, u'%', u'&', u'\'', u'(',
            u')', u'*', u'+', u',', u'-', u'.', u'/', u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':',
            u';', u'<', u'=', u'>', u'?', 0x00A1, u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K',
            u'L', u'M', u'N', u'O', u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', 0x00C4, 0x00D6,
            0x00D1, 0x00DC, 0x00A7, 0x00BF, u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l',
            u'm', u'n', u'o', u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', 0x00E4, 0x00F6, 0x00F1,
            0x00FC, 0x00E0 };
        // The array has no terminator, so its length is passed along. QChar has the layout of
        // char16_t, which the cast relies on.
        return QString(reinterpret_cast<const QChar *>(units), int(std::size(units)));
    }();
    return set;
}

const QString &SMSCountService::extensionSet()
{
    static const QString set = QString::fromUtf16(u"^{}\\[~]|\u20AC");
    return set;
}

SMSCountService::SMSCountService()
    : m_basic(basicSet())
    , m_extension(extensionSet())
{
}

bool SMSCountService::isBasic(char16_t unit) const
{
    return m_basic.contains(QChar(unit));
}

bool SMSCountService::isExtension(char16_t unit) const
{
    return m_extension.contains(QChar(unit));
}

bool SMSCountService::containsNonGsmCharacters(const QString &text) const
{
    // Unit by unit: a character outside the Basic Multilingual Plane is two
    // surrogate units, neither of which is in either set.
    for (const QChar ch : text) {
        if (!isBasic(ch.unicode()) && !isExtension(ch.unicode()))
            return true;
    }
    return false;
}

bool SMSCountService::isGsmCompatible(const QString &text) const
{
    return !containsNonGsmCharacters(text);
}

int SMSCountService::extensionCount(const QString &text) const
{
    int count = 0;
    for (const QChar ch : text) {
        if (isExtension(ch.unicode()))
            ++count;
    }
    return count;
}

int SMSCountService::textCount(const QString &text) const
{
    if (text.isEmpty())
        return 0;
    // Extension characters are already counted once in size(), so one more is added for each: "a["
    // gives 2 + 1 = 3. In a UTF-16 text the same bracket counts once.
    if (isGsmCompatible(text))
        return int(text.size()) + extensionCount(text);
    return int(text.size());
}

int SMSCountService::smsCount(const QString &text) const
{
    if (text.isEmpty())
        return 0;
    const int units = textCount(text);
    int capacity = 0;
    // The smaller capacity applies to every segment once the text needs more than one: 160 units
    // give 1, 161 give 2 and 307 give 3 (307 / 153 is just over 2). In UTF-16, 70 give 1, 71 give
    // 2 and 135 give 3.
    if (isGsmCompatible(text))
        capacity = units <= 160 ? 160 : 153;
    else
        capacity = units <= 70 ? 70 : 67;
    return int(std::ceil(double(units) / double(capacity)));
}

bool SMSCountService::isSmsLimitExceeded(const QString &text) const
{
    return smsCount(text) > maxSegments;
}

} // namespace telvana
