/*
 * Turns strings such as statuses, device names and phone numbers into SVG asset paths, and those
 * paths into picture widgets. A raw value is first reduced to a known key or checked against a
 * pattern, then a path function places it under assets/images/, and buildPicture creates the
 * widget with the size and fit of that kind of picture. The path functions can be used alone,
 * without creating a widget. Nothing is kept between calls except constant tables and compiled
 * patterns.
 */
#include "ui/painting/icons.h"

#include "ui/painting/app_colors.h"

#include <QFile>
#include <QRegularExpression>
#include <phonenumbers/phonenumberutil.h>

namespace telvana
{

namespace
{
const QString kImages = QStringLiteral("assets/images/");
const QString kNa = QStringLiteral("assets/images/na.svg");

// Names that come from data and go into a path: lower-case letters, digits
// and underscores only.
bool isSafeName(const QString &name)
{
    // A slash, a dot or an empty string fails the match, so a name can neither leave its folder
    // nor bring its own extension.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9_]+$"), QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

bool assetExists(const QString &path)
{
    // The test is made on the resource form of the path, not on the "assets/..." form that the
    // path functions return.
    return QFile::exists(SvgPicture::resourcePath(path));
}
} // namespace

SvgPicture *AppIcons::buildPicture(const QString &assetPath, double height, std::optional<QColor> color,
    SvgPicture::Fit fit, std::optional<double> width, QWidget *parent)
{
    // With a null parent nothing here deletes the picture, so the caller has to own it.
    return new SvgPicture(assetPath, height, color, fit, width, parent);
}

QString AppIcons::popupMenuIconPath(const QString &name)
{
    // Action names are the screens' own constants; an unknown one draws the placeholder.
    if (!isSafeName(name))
        return kNa;
    return kImages + QStringLiteral("popup_menu_icons/") + name + QStringLiteral(".svg");
}

QIcon AppIcons::popupMenuActionIcon(const QString &name)
{
    // Drawn at twice the menu's icon size, so it stays sharp on a scaled screen.
    return SvgPicture::icon(
        popupMenuIconPath(name), QSize(24, 24), QColor::fromRgba(AppColors::grey), SvgPicture::Fit::Contain, 2.0);
}

SvgPicture *AppIcons::popupMenuIcon(const QString &name, std::optional<QColor> color, QWidget *parent)
{
    return buildPicture(popupMenuIconPath(name), 28, color, SvgPicture::Fit::Cover, std::nullopt, parent);
}

// Differs from popupMenuIcon only when no colour is given: here the icon becomes grey, while
// popupMenuIcon hands the missing colour on as it is.
SvgPicture *AppIcons::getPopupMenuIcon(const QString &name, std::optional<QColor> color, QWidget *parent)
{
    return popupMenuIcon(name, color ? color : QColor::fromRgba(AppColors::grey), parent);
}

QString AppIcons::flagPath(const QString &countryCode)
{
    // Both values would fail the two-letter pattern as well; this returns before any matching is
    // done.
    if (countryCode.isEmpty() || countryCode == QLatin1String("n/a"))
        return kNa;
    static const QRegularExpression twoLetters(QStringLiteral("^[a-z]{2}$"));
    const QString code = countryCode.toLower();
    if (!twoLetters.match(code).hasMatch())
        return kNa;
    const QString path = kImages + QStringLiteral("flags/") + code + QStringLiteral(".svg");
    // Two letters may still name a region without a picture, so the file is looked up: "US" gives
    // "assets/images/flags/us.svg" if that exists, else the placeholder.
    return assetExists(path) ? path : kNa;
}

SvgPicture *AppIcons::flag(const QString &countryCode, QWidget *parent)
{
    return buildPicture(flagPath(countryCode), 14, std::nullopt, SvgPicture::Fit::Fill, 20, parent);
}

// Drops everything but digits, then asks libphonenumber about the first three, two and one digits
// in turn. For "+44 20 ..." the prefix 442 is no calling code, 44 is, and the result is "gb". A
// calling code shared by several countries yields its main region, so a Canadian number starting
// with 1 gives "us".
QString AppIcons::countryCodeOfPhone(const QString &phoneNumber)
{
    QString digits;
    for (const QChar c : phoneNumber) {
        // isDigit also accepts the digits of other scripts; the second test keeps ASCII ones only.
        if (c.isDigit() && c.unicode() < 128)
            digits.append(c);
    }
    if (digits.isEmpty())
        return {};
    const auto *util = i18n::phonenumbers::PhoneNumberUtil::GetInstance();
    // Calling codes have one to three digits, and qMin keeps shorter input within its own length.
    for (int length = qMin(3, int(digits.size())); length >= 1; --length) {
        std::string region;
        util->GetRegionCodeForCountryCode(digits.left(length).toInt(), &region);
        // "ZZ" is the library's unknown region and "001" its mark for non-geographic codes.
        // Neither has a country flag, so the loop goes on to a shorter prefix.
        if (region != "ZZ" && !region.empty() && region != "001")
            return QString::fromStdString(region).toLower();
    }
    return {};
}

QString AppIcons::flagPathByPhone(const QString &phoneNumber)
{
    return flagPath(countryCodeOfPhone(phoneNumber));
}

SvgPicture *AppIcons::getFlagByPhone(const QString &phoneNumber, QWidget *parent)
{
    return buildPicture(flagPathByPhone(phoneNumber), 14, std::nullopt, SvgPicture::Fit::Fill, 20, parent);
}

// Runs of spaces and hyphens become one underscore before the lookup, so "No Answer" and "no -
// answer" both give "no_answer". Anything not in the list becomes "wrong_extension", which is why
// that key need not be listed.
QString AppIcons::mapCallStatus(const QString &status)
{
    static const QRegularExpression separators(QStringLiteral("[- ]+"));
    static const QStringList known { QStringLiteral("answered"), QStringLiteral("busy"), QStringLiteral("calling"),
        QStringLiteral("client_no_answer"), QStringLiteral("failed"), QStringLiteral("failed_forbidden_destination"),
        QStringLiteral("in_progress"), QStringLiteral("incoming"), QStringLiteral("internal"),
        QStringLiteral("no_answer"), QStringLiteral("no_extension"), QStringLiteral("no_forward"),
        QStringLiteral("outgoing"), QStringLiteral("proper"), QStringLiteral("repeated"), QStringLiteral("voicemail") };
    QString key = status;
    key.replace(separators, QStringLiteral("_"));
    key = key.toLower();
    return known.contains(key) ? key : QStringLiteral("wrong_extension");
}

QString AppIcons::mapDevice(const QString &deviceType)
{
    const QString key = deviceType.toLower();
    if (key == QLatin1String("desktop") || key == QLatin1String("mobile") || key == QLatin1String("tablet"))
        return key;
    return QStringLiteral("na");
}

QString AppIcons::mapOS(const QString &systemName)
{
    const QString key = systemName.toLower();
    // Only the start of the name is compared, so a version may follow: "Windows 10" gives
    // "windows", and "OS X 10.11" gives "mac". No prefix here begins another one, so their order
    // does not matter; a longer variant of an existing prefix would have to stand before it.
    static const std::pair<const char *, const char *> prefixes[] = { { "windows", "windows" }, { "mac", "mac" },
        { "os x", "mac" }, { "android", "android" }, { "ios", "ios" }, { "linux", "linux" } };
    for (const auto &[prefix, name] : prefixes) {
        if (key.startsWith(QLatin1String(prefix)))
            return QString::fromLatin1(name);
    }
    return QStringLiteral("na");
}

QString AppIcons::mapBrowser(const QString &browserName)
{
    const QString key = browserName.toLower();
    static const std::pair<const char *, const char *> prefixes[] = { { "chrome", "chrome" }, { "firefox", "chrome" },
        { "opera", "opera" }, { "safari", "safari" }, { "edge", "edge" }, { "ie", "ie" } };
    // The returned text comes from the table, not from the input, so whatever follows the prefix
    // cannot get into a path.
    for (const auto &[prefix, name] : prefixes) {
        if (key.startsWith(QLatin1String(prefix)))
            return QString::fromLatin1(name);
    }
    return QStringLiteral("na");
}

QString AppIcons::mapMessenger(const QString &channel)
{
    const QString key = channel.toLower();
    if (key == QLatin1String("facebookmessenger"))
        return QStringLiteral("facebook_messenger");
    if (key == QLatin1String("viber") || key == QLatin1String("telegram") || key == QLatin1String("sms"))
        return key;
    // An unknown channel ends up at "assets/images/chat/chat.svg".
    return QStringLiteral("chat");
}

QString AppIcons::callStatusPath(const QString &status)
{
    // For "In Progress" this gives "assets/images/call_statuses_and_types/in_progress.svg".
    return kImages + QStringLiteral("call_statuses_and_types/") + mapCallStatus(status) + QStringLiteral(".svg");
}

QString AppIcons::devicePath(const QString &deviceType)
{
    // The fallback key "na" gives the same path as kNa; the same holds for osPath and browserPath.
    return kImages + mapDevice(deviceType) + QStringLiteral(".svg");
}
QString AppIcons::osPath(const QString &systemName)
{
    return kImages + mapOS(systemName) + QStringLiteral(".svg");
}
QString AppIcons::browserPath(const QString &browserName)
{
    return kImages + mapBrowser(browserName) + QStringLiteral(".svg");
}

QString AppIcons::messengerPath(const QString &channel)
{
    return kImages + QStringLiteral("chat/") + mapMessenger(channel) + QStringLiteral(".svg");
}

QString AppIcons::kitIconPath(const QString &name)
{
    return isSafeName(name) ? kImages + QStringLiteral("icons/") + name + QStringLiteral(".svg") : kNa;
}

// Looks at the last character only: "555-0147" gives user_7.svg. An empty number, or one that ends
// in something other than an ASCII digit, gives user_2.svg, so the path always carries a single
// digit.
QString AppIcons::userIconPath(const QString &phoneNumber)
{
    const QString last = phoneNumber.right(1);
    // right(1) of an empty string is empty, so the size test has to come before at(0).
    const QString digit = (last.size() == 1 && last.at(0) >= QLatin1Char('0') && last.at(0) <= QLatin1Char('9'))
        ? last
        : QStringLiteral("2");
    return kImages + QStringLiteral("user/user_") + digit + QStringLiteral(".svg");
}

SvgPicture *AppIcons::callStatus(const QString &status, double size, QWidget *parent)
{
    return buildPicture(callStatusPath(status), size, std::nullopt, SvgPicture::Fit::Cover, std::nullopt, parent);
}

SvgPicture *AppIcons::device(const QString &deviceType, double size, QWidget *parent)
{
    return buildPicture(devicePath(deviceType), size, std::nullopt, SvgPicture::Fit::Cover, std::nullopt, parent);
}

SvgPicture *AppIcons::os(const QString &systemName, double size, QWidget *parent)
{
    return buildPicture(osPath(systemName), size, std::nullopt, SvgPicture::Fit::Cover, std::nullopt, parent);
}

SvgPicture *AppIcons::browser(const QString &browserName, double size, QWidget *parent)
{
    return buildPicture(browserPath(browserName), size, std::nullopt, SvgPicture::Fit::Cover, std::nullopt, parent);
}

SvgPicture *AppIcons::messenger(const QString &channel, QWidget *parent)
{
    return buildPicture(messengerPath(channel), 40, std::nullopt, SvgPicture::Fit::Contain, 40, parent);
}

SvgPicture *AppIcons::kitIcon(const QString &name, double size, std::optional<QColor> color, QWidget *parent)
{
    // The size is passed as both height and width, which gives the icon a square box.
    return buildPicture(kitIconPath(name), size, color, SvgPicture::Fit::Contain, size, parent);
}

} // namespace telvana
