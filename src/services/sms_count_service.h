#pragma once

#include <QString>

namespace telvana
{

// Counts a text in SMS terms: its length in SMS units and the number of
// segments it takes. A text that fits the GSM 7-bit default alphabet (with its
// extension table, whose characters take two units) is counted in septets,
// 160 in one segment and 153 per segment of a longer text; any other text is
// counted in UTF-16 units, 70 and 67. More than six segments is over the limit.
class SMSCountService
{
public:
    SMSCountService();

    int textCount(const QString &text) const;
    int smsCount(const QString &text) const;
    bool isSmsLimitExceeded(const QString &text) const;
    bool isGsmCompatible(const QString &text) const;
    bool containsNonGsmCharacters(const QString &text) const;

    static constexpr int maxSegments = 6;

    // The default alphabet without its escape code (127 characters, in the
    // order of the table) and the nine extension characters counted here.
    static const QString &basicSet();
    static const QString &extensionSet();

private:
    int extensionCount(const QString &text) const;
    bool isBasic(char16_t unit) const;
    bool isExtension(char16_t unit) const;

    // Membership tables built once per service, indexed by UTF-16 unit.
    QString m_basic;
    QString m_extension;
};

} // namespace telvana
