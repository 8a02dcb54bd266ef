#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace telvana
{

// One row of the country table of the phone mask.
struct PhoneCountry {
    QString name; // English name, e.g. "Germany"
    QString isoCode; // two letters, e.g. "DE"
    QString code; // main calling code with "+", e.g. "+49"
    QStringList alternativeCodes; // further calling codes with "+", if any
    QString mask; // grouping mask: "#" takes a digit, e.g. "+## ### ########"
    bool operator==(const PhoneCountry &) const = default;
};

// The display form of phone numbers: countries with their calling codes and
// grouping masks, taken from libphonenumber's metadata (the international
// format of each country's example mobile number, digits turned into "#").
class PhoneMask
{
public:
    // The country table, ordered by calling code; among countries sharing a
    // code, the code's main country comes first (US for +1, RU for +7, GB for +44).
    static const QList<PhoneCountry> &countries();

    // The first country whose calling code (or an alternative code) is the
    // longest possible prefix of the digits of number; nullptr when none.
    static const PhoneCountry *countryOf(const QString &number);

    // The displayed number: grouped by its country's mask with a leading "+",
    // or grouped 3-3-4-4 without a plus when its digits start with no calling
    // code. Never fails: on an unexpected error the text comes back without
    // its first "+".
    static QString format(const QString &number);

    // Fills mask with input: "#" takes the next input character, a digit in the
    // mask is copied and uses up one input character, any other character is
    // copied as it is. Input left over is appended after one blank.
    static QString applyMask(const QString &mask, const QString &input);

    static constexpr const char *fallbackMask = "+### ### #### ####";
};

} // namespace telvana
