/*
 * Formats phone numbers with grouping masks derived from libphonenumber. The country table is
 * built once, on first use, and sorted so that the first row with a calling code is the preferred
 * one. format() reduces the number to digits, lets countryOf() find the row by the longest
 * matching code, and fills that row's mask through applyMask(). Numbers without a known code go
 * through the fallback mask instead.
 */
#include "services/helpers/phone_mask.h"

#include <QLocale>
#include <algorithm>
#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#include <set>

namespace telvana
{

namespace
{

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// Keeps ASCII digits only; QChar::isDigit() would also let digits of other scripts through, which
// match no calling code.
QString onlyDigits(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits;
}

// Prefers the region's mobile example, then its general example, then the fallback mask. An
// example written "+1 201-555-0123" becomes "+# ###-###-####": the calling code turns into "#"
// too, so the mask has to be filled with the code included.
QString maskOf(const PhoneNumberUtil &util, const std::string &region, int callingCode)
{
    PhoneNumber example;
    if (!util.GetExampleNumberForType(region, PhoneNumberUtil::MOBILE, &example)
        && !util.GetExampleNumber(region, &example))
        return QString::fromLatin1(PhoneMask::fallbackMask);
    std::string formatted;
    util.Format(example, PhoneNumberUtil::INTERNATIONAL, &formatted);
    QString mask = QString::fromStdString(formatted);
    for (QChar &c : mask)
        if (c.isDigit())
            c = QLatin1Char('#');
    return mask;
}

QList<PhoneCountry> buildCountries()
{
    const PhoneNumberUtil &util = *PhoneNumberUtil::GetInstance();
    std::set<std::string> regions;
    util.GetSupportedRegions(&regions);

    struct Row {
        int callingCode;
        bool main;
        PhoneCountry country;
    };
    std::vector<Row> rows;
    for (const std::string &region : regions) {
        const int callingCode = util.GetCountryCodeForRegion(region);
        if (callingCode <= 0)
            continue;
        std::string mainRegion;
        util.GetRegionCodeForCountryCode(callingCode, &mainRegion);
        const QString iso = QString::fromStdString(region);
        const QLocale::Territory territory = QLocale::codeToTerritory(iso);
        PhoneCountry country;
        country.isoCode = iso;
        // A region that Qt does not know keeps its two-letter code as its name.
        country.name = territory == QLocale::AnyTerritory ? iso : QLocale::territoryToString(territory);
        country.code = QLatin1Char('+') + QString::number(callingCode);
        country.mask = maskOf(util, region, callingCode);
        rows.push_back({ callingCode, region == mainRegion, std::move(country) });
    }
    // countryOf() returns the first row that fits, so this order decides who wins a shared code:
    // for +1 the US comes first, the others follow by ISO code. Codes are compared as numbers,
    // which puts +7 before +49; as text it would be the other way round.
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        if (a.callingCode != b.callingCode)
            return a.callingCode < b.callingCode;
        if (a.main != b.main)
            return a.main;
        return a.country.isoCode < b.country.isoCode;
    });
    QList<PhoneCountry> countries;
    countries.reserve(static_cast<qsizetype>(rows.size()));
    for (auto &row : rows)
        countries.append(std::move(row.country));
    return countries;
}

int longestCodeDigits()
{
    int longest = 0;
    for (const PhoneCountry &country : PhoneMask::countries()) {
        // The size less one leaves out the plus: "+49" counts as 2.
        longest = std::max(longest, static_cast<int>(country.code.size()) - 1);
        for (const QString &code : country.alternativeCodes)
            longest = std::max(longest, static_cast<int>(code.size()) - 1);
    }
    return longest;
}

} // namespace

const QList<PhoneCountry> &PhoneMask::countries()
{
    // Built on the first call and never changed afterwards, so the pointers that countryOf()
    // returns into it stay valid.
    static const QList<PhoneCountry> table = buildCountries();
    return table;
}

const PhoneCountry *PhoneMask::countryOf(const QString &number)
{
    static const int longest = longestCodeDigits();
    const QString digits = onlyDigits(number);
    const int k = std::min(static_cast<int>(digits.size()), longest);
    // Tries long prefixes first: with a longest code of 3 digits, "4915112345678" is tried as
    // "+491", which no row has, and then as "+49". Length 0 leaves a bare "+", which matches no
    // row, so a number without digits ends in nullptr.
    for (int length = k; length >= 0; --length) {
        const QString code = QLatin1Char('+') + digits.left(length);
        for (const PhoneCountry &country : countries())
            if (country.code == code || country.alternativeCodes.contains(code))
                return &country;
    }
    return nullptr;
}

QString PhoneMask::applyMask(const QString &mask, const QString &input)
{
    QString out;
    qsizetype m = 0;
    qsizetype i = 0;
    // Stops as soon as the input is used up, so a short number gets no trailing separators. Mask
    // "+4# ###" with input "123" gives "+42 3": the 4 is written in place of the 1, then 2 and 3
    // fill the next two "#".
    while (m < mask.size() && i < input.size()) {
        const QChar c = mask.at(m++);
        if (c == QLatin1Char('#')) {
            out.append(input.at(i++));
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            out.append(c);
            ++i;
        } else {
            out.append(c);
        }
    }
    // Surplus input is kept: mask "##" with "1234" gives "12 34".
    if (i < input.size())
        out += QLatin1Char(' ') + input.mid(i);
    return out;
}

QString PhoneMask::format(const QString &number)
{
    const auto withoutFirstPlus = [](QString text) {
        const qsizetype plus = text.indexOf(QLatin1Char('+'));
        if (plus >= 0)
            text.remove(plus, 1);
        return text;
    };
    try {
        QString digits = onlyDigits(number);
        if (digits.isEmpty())
            return {};
        const PhoneCountry *country = countryOf(digits);
        if (!country)
            return withoutFirstPlus(applyMask(QString::fromLatin1(fallbackMask), number));
        const QString code = country->code.mid(1);
        // Writes the row's main code over the leading digits; this changes nothing when the number
        // was found by that code.
        digits.replace(0, std::min(code.size(), digits.size()), code);
        // The plus that came from the mask is removed and one is put in front, so the result
        // starts with a single plus whether or not the mask has one: "14155550123" becomes "+1
        // 415-555-0123".
        return QLatin1Char('+') + withoutFirstPlus(applyMask(country->mask, digits)).trimmed();
    } catch (...) {
        return withoutFirstPlus(number);
    }
}

} // namespace telvana
