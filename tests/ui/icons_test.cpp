/*
 * Checks how service values become icon keys, how keys become resource paths, and whether the
 * pictures behind those paths are bundled and draw in the right size and colour. The mapping tests
 * compare strings only; the later ones look paths up in the Qt resources, render pictures and
 * inspect their pixels. Tests share one process, and with it the pixmap cache and the loaded
 * plug-ins, so the decoding test depends on running first. GoogleTest keeps definition order
 * unless told to shuffle.
 */
#include "ui/painting/app_colors.h"
#include "ui/painting/cached_picture.h"
#include "ui/painting/icons.h"

#include <QDirIterator>
#include <QFile>
#include <QPixmapCache>
#include <QRegularExpression>
#include <gtest/gtest.h>

using telvana::AppIcons;

namespace
{

// AppIcons returns paths without the resource prefix, so it is added here: "assets/images/na.svg"
// is looked up as ":/assets/images/na.svg". A path that already had the prefix would not be found.
bool exists(const QString &assetPath)
{
    return QFile::exists(QStringLiteral(":/") + assetPath);
}

// First of the file: no image plug-in is loaded before it.
TEST(CachedPngPicture, DecodedOnceWithoutLoadingTheImagePlugIns)
{
    const QString path = QStringLiteral(":/assets/images/plumo/plumo9.png");
    const QPixmap picture = telvana::cachedPngPicture(path);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(400, 400));
    QPixmap cached;
    // The picture must be in the global cache under its own resource path, so any code that looks
    // up the same path gets the same entry.
    ASSERT_TRUE(QPixmapCache::find(path, &cached));
    // Equal cache keys mean both pixmaps share one set of data. Comparing pixels would also pass
    // if the file had been decoded twice.
    EXPECT_EQ(cached.cacheKey(), picture.cacheKey());
    EXPECT_EQ(telvana::cachedPngPicture(path).cacheKey(), picture.cacheKey());
    // On Linux this lists every file mapped into the process, loaded plug-in libraries included.
    // Where it can't be opened, the check is skipped and the test goes on.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly))
        EXPECT_FALSE(maps.readAll().contains("/imageformats/")) << "an image plug-in was loaded";
    EXPECT_TRUE(telvana::cachedPngPicture(QStringLiteral(":/assets/images/plumo/missing.png")).isNull());
}

TEST(AppIcons, KeyMappingsOfServiceValues)
{
    // Each row carries its mapping function, so one loop serves all five maps. The rows fix three
    // rules: case is ignored, a run of spaces and hyphens becomes one underscore ("Client - no
    // answer" gives "client_no_answer"), and unknown values fall back per map. That fallback is
    // "wrong_extension" for call statuses, "na" for systems, browsers and devices, and "chat" for
    // messengers.
    struct Case {
        QString (*map)(const QString &);
        const char *input;
        const char *key;
    } cases[] = {
        { AppIcons::mapCallStatus, "No-Answer", "no_answer" },
        { AppIcons::mapCallStatus, "no answer", "no_answer" },
        { AppIcons::mapCallStatus, "Client - no answer", "client_no_answer" },
        { AppIcons::mapCallStatus, "NOANSWER", "wrong_extension" },
        { AppIcons::mapCallStatus, "Failed forbidden destination", "failed_forbidden_destination" },
        { AppIcons::mapCallStatus, "", "wrong_extension" },
        { AppIcons::mapOS, "Mac OS X 10.15", "mac" },
        { AppIcons::mapOS, "OS X", "mac" },
        { AppIcons::mapOS, "iOS 17", "ios" },
        { AppIcons::mapOS, "Windows 10", "windows" },
        { AppIcons::mapOS, "Ubuntu", "na" },
        { AppIcons::mapBrowser, "Firefox 120", "chrome" },
        { AppIcons::mapBrowser, "Edge", "edge" },
        { AppIcons::mapBrowser, "IE 11", "ie" },
        { AppIcons::mapBrowser, "Internet Explorer", "na" },
        { AppIcons::mapBrowser, "Opera", "opera" },
        { AppIcons::mapDevice, "Mobile", "mobile" },
        { AppIcons::mapDevice, "smartwatch", "na" },
        { AppIcons::mapMessenger, "FacebookMessenger", "facebook_messenger" },
        { AppIcons::mapMessenger, "Facebook Messenger", "chat" },
        { AppIcons::mapMessenger, "Telegram", "telegram" },
        { AppIcons::mapMessenger, "chat", "chat" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.map(QString::fromUtf8(c.input)), QString::fromUtf8(c.key)) << c.input;
}

TEST(AppIcons, FlagCodesFromDataAreCheckedBeforeTheyBecomeAPath)
{
    // The code is lowered before it goes into the path, so "UA" and "pl" both reach lower-case
    // file names.
    EXPECT_EQ(AppIcons::flagPath(QStringLiteral("UA")), QStringLiteral("assets/images/flags/ua.svg"));
    EXPECT_EQ(AppIcons::flagPath(QStringLiteral("pl")), QStringLiteral("assets/images/flags/pl.svg"));
    // The rejected codes cover empty text, wrong lengths, a slash, a climb out of the folder and a
    // digit. "qq" has the right form but no flag, so checking the form alone would not be enough.
    for (const char *code : { "", "n/a", "N/A", "../na", "ukr", "u", "x1", "qq" })
        EXPECT_EQ(AppIcons::flagPath(QString::fromLatin1(code)), QStringLiteral("assets/images/na.svg")) << code;
}

TEST(AppIcons, FlagByPhoneTakesTheLongestCallingCode)
{
    // Plus sign and spaces don't matter: the next number has neither and still gives "pl".
    EXPECT_EQ(AppIcons::countryCodeOfPhone(QStringLiteral("+380 50 123 4567")), QStringLiteral("ua"));
    EXPECT_EQ(AppIcons::countryCodeOfPhone(QStringLiteral("48221234567")), QStringLiteral("pl"));
    EXPECT_EQ(AppIcons::countryCodeOfPhone(QStringLiteral("+359 2 123 4567")), QStringLiteral("bg"));
    EXPECT_EQ(AppIcons::countryCodeOfPhone(QStringLiteral("+1 212 555 0100")), QStringLiteral("us"));
    // No number gives an empty code, not a guess, and the path lookup below turns that into the
    // "na" picture.
    EXPECT_EQ(AppIcons::countryCodeOfPhone(QString()), QString());
    EXPECT_EQ(AppIcons::flagPathByPhone(QString()), QStringLiteral("assets/images/na.svg"));
    EXPECT_EQ(AppIcons::flagPathByPhone(QStringLiteral("+380501234567")), QStringLiteral("assets/images/flags/ua.svg"));
}

TEST(AppIcons, EveryMappedPictureIsInTheBundle)
{
    // The last status is deliberately unknown, as are "beos" and "lynx" below, so the fallback
    // pictures have to be in the bundle too.
    for (const char *status : { "answered", "busy", "calling", "client_no_answer", "failed",
             "failed_forbidden_destination", "in_progress", "incoming", "internal", "no_answer", "no_extension",
             "no_forward", "outgoing", "proper", "repeated", "voicemail", "anything else" })
        EXPECT_TRUE(exists(AppIcons::callStatusPath(QString::fromLatin1(status)))) << status;
    for (const char *name : { "desktop", "mobile", "tablet", "watch" })
        EXPECT_TRUE(exists(AppIcons::devicePath(QString::fromLatin1(name)))) << name;
    for (const char *name : { "windows", "mac", "android", "ios", "linux", "beos" })
        EXPECT_TRUE(exists(AppIcons::osPath(QString::fromLatin1(name)))) << name;
    for (const char *name : { "chrome", "opera", "safari", "edge", "ie", "lynx" })
        EXPECT_TRUE(exists(AppIcons::browserPath(QString::fromLatin1(name)))) << name;
    for (const char *name : { "facebookmessenger", "viber", "telegram", "sms", "chat" })
        EXPECT_TRUE(exists(AppIcons::messengerPath(QString::fromLatin1(name)))) << name;
    for (const char *name : { "add_contact", "add_to_contact", "call", "contact_information", "copy", "delete", "edit",
             "vistrel_info", "send_message", "transfer_call", "transfer_dialog", "sendToCRM" })
        EXPECT_TRUE(exists(AppIcons::popupMenuIconPath(QString::fromLatin1(name)))) << name;
    for (int digit = 0; digit <= 9; ++digit)
        EXPECT_TRUE(exists(AppIcons::userIconPath(QString::number(digit)))) << digit;
    // An id that ends in a letter still gets a numbered picture: "12a" gives user_2.svg.
    EXPECT_EQ(AppIcons::userIconPath(QStringLiteral("12a")), QStringLiteral("assets/images/user/user_2.svg"));
    // These paths are put together here and not by AppIcons, so renaming a counter file means
    // changing this list as well.
    for (const char *name : { "1", "5", "9", "9+", "dot" })
        EXPECT_TRUE(exists(QStringLiteral("assets/images/counter/") + QLatin1String(name) + QStringLiteral(".ico")))
            << name;
    for (const char *path : { "assets/images/plumo/Plumo9.svg", "assets/images/plumo/plumo_qa.svg",
             "assets/images/plumo/plumo_doesnt_know.svg", "assets/images/plumo/plumo9.png",
             "assets/images/settings/settings_gears.svg", "assets/images/smsIcon.svg" })
        EXPECT_TRUE(exists(QString::fromLatin1(path))) << path;
}

// Menus draw their actions' icons from the resources, whatever the working
// folder, whole (not squashed) and in the grey of menu icons.
TEST(AppIcons, PopUpMenuActionIconsComeFromTheResources)
{
    for (const char *name : { "edit", "delete", "copy", "vistrel_info" }) {
        SCOPED_TRACE(name);
        const QIcon icon = AppIcons::popupMenuActionIcon(QString::fromLatin1(name));
        ASSERT_FALSE(icon.isNull());
        // A fixed ratio of 1.0 keeps the image at 24 by 24 pixels on scaled screens too, so the
        // count below means the same everywhere.
        const QImage image = icon.pixmap(QSize(24, 24), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Smoothed edge pixels are partly transparent and their colour may be rounded, so
                // only nearly opaque ones are compared.
                if (pixel.alpha() < 250)
                    continue;
                ++drawn;
                EXPECT_EQ(pixel.rgb(), QColor::fromRgba(telvana::AppColors::grey).rgb());
            }
        }
        // An empty image would pass the colour check without a single comparison; this minimum
        // catches it.
        EXPECT_GT(drawn, 20);
    }
}

TEST(AppIcons, PicturesHaveTheirSizesAndValidSvg)
{
    // The test owns the pictures it gets here, since no parent widget is given that would delete
    // them.
    std::unique_ptr<telvana::SvgPicture> flag(AppIcons::flag(QStringLiteral("ua")));
    EXPECT_TRUE(flag->isValidPicture());
    EXPECT_EQ(flag->size(), QSize(20, 14));
    std::unique_ptr<telvana::SvgPicture> menu(AppIcons::getPopupMenuIcon(QStringLiteral("copy")));
    EXPECT_EQ(menu->height(), 28);
    ASSERT_TRUE(menu->color().has_value());
    EXPECT_EQ(menu->color()->rgba(), 0xFF979797u);
    std::unique_ptr<telvana::SvgPicture> channel(AppIcons::messenger(QStringLiteral("viber")));
    EXPECT_EQ(channel->size(), QSize(40, 40));
    // A tinted picture takes the colour on every drawn pixel.
    const QImage tinted
        = telvana::SvgPicture::render(AppIcons::kitIconPath(QStringLiteral("phone")), QSize(24, 24), QColor(Qt::red));
    int drawn = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const QColor pixel = tinted.pixelColor(x, y);
            if (pixel.alpha() == 255) {
                ++drawn;
                EXPECT_EQ(pixel.rgb(), QColor(Qt::red).rgb());
            }
        }
    EXPECT_GT(drawn, 50);
}

// The app's own drawings name one family the app draws its texts in: a list of
// families is read as one unknown name and falls back to another face.
TEST(AppIcons, DrawingsWithTextNameTheAppsFamilyOnly)
{
    // The group captures the whole attribute value, so a list such as "Roboto, Arial" is compared
    // as one string and fails.
    const QRegularExpression family(QStringLiteral("font-family\\s*=\\s*\"([^\"]*)\""));
    int texts = 0;
    QDirIterator it(
        QStringLiteral(":/assets/images"), { QStringLiteral("*.svg") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String("/flags/"))) // national flags keep their own lettering
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        const QString svg = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch &match : family.globalMatch(svg)) {
            ++texts;
            EXPECT_TRUE(match.captured(1) == QLatin1String("Roboto") || match.captured(1) == QLatin1String("Open Sans"))
                << qPrintable(path) << ": " << qPrintable(match.captured(1));
        }
    }
    // Were the pattern to stop matching, the loop would check nothing and still pass; the count
    // prevents that.
    EXPECT_GE(texts, 2); // the wordmark and the sign-in button's letter
}

} // namespace
