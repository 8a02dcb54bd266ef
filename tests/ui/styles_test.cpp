/*
 * Pins the numbers of the style functions and of BuildContextExtension, which turn a window width
 * into font sizes, paddings, button sizes and text lengths. Two tables check both at the same six
 * widths, and a separate test checks the two sides of the widths where a value jumps. The last
 * test covers results chosen by a string, such as colours and the digit of a user icon.
 */
#include "ui/context.h"
#include "ui/painting/styles.h"

#include <gtest/gtest.h>

namespace s = telvana::styles;
using telvana::BuildContextExtension;

namespace
{

TEST(Styles, MultipliersAreTheTextCutValues)
{
    struct Case {
        int pixels;
        double value;
    } cases[] = { { 8, 0.02 }, { 12, 0.03 }, { 14, 0.03 }, { 16, 0.04 }, { 18, 0.04 }, { 20, 0.05 }, { 22, 0.05 },
        { 24, 0.06 }, { 30, 0.08 }, { 32, 0.08 }, { 40, 0.1 }, { 56, 0.14 }, { 315, 0.84 } };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(s::multiplierFor(c.pixels), c.value) << c.pixels;
    // The named shortcuts must give the same values as the rows for 22 and 315 above.
    EXPECT_DOUBLE_EQ(s::multiplier22px(), 0.05);
    EXPECT_DOUBLE_EQ(s::multiplier315px(), 0.84);
}

// One row per width: the scaled sizes of the styles module.
struct StyleRow {
    // The window width the row is for; every other field is the result expected at that width.
    double w;
    double small, medium, large, extraLarge, icon, tileTitle, callingBtn, crmPadding, dialerWidth;
    double dialerHorizontalPadding, dialPadRow, divider;
    int link, fullName, callStatus, contact, file;
};

// Many sizes are a share of the width up to a step and fixed beyond it, so they do not always
// grow. At 469 the medium font is 469 * 0.03 = 14.07, at 470 it is 14.
TEST(Styles, TableAtTheListedWidths)
{
    const StyleRow rows[] = {
        // w    small  medium large extraL icon  tile  callBtn crm   dialerW hPad  row     div link name st  cont file
        { 320, 9.6, 12, 12.8, 12.8, 16, 44.8, 40, 19.2, 320, 16, 244, 8, 25, 19, 9, 25, 9 },
        { 350, 10.5, 12, 14, 14, 17.5, 49, 40, 21, 350, 17.5, 294, 8, 28, 21, 10, 28, 10 },
        { 400, 12, 12, 16, 16, 22, 56, 40, 24, 320, 8, 315, 16, 32, 35, 40, 40, 12 },
        { 469, 12, 14.07, 16, 18, 22, 56, 46.9, 28.14, 375.2, 9.38, 315, 16, 37, 35, 40, 40, 14 },
        { 470, 12, 14, 16, 18, 22, 56, 47, 28.2, 376, 9.4, 315, 16, 37, 35, 40, 40, 14 },
        { 600, 12, 14, 16, 18, 22, 56, 60, 36, 480, 12, 315, 16, 48, 35, 40, 40, 36 },
    };
    for (const auto &r : rows) {
        // Adds the width to every failure message, since the checks below are the same for all
        // rows.
        SCOPED_TRACE(r.w);
        // Products such as 469 * 0.03 are not exact in a double, so sizes are compared with a
        // small tolerance.
        EXPECT_NEAR(s::getFontSizeSmall(r.w), r.small, 1e-9);
        EXPECT_NEAR(s::getFontSizeMedium(r.w), r.medium, 1e-9);
        EXPECT_NEAR(s::getFontSizeLarge(r.w), r.large, 1e-9);
        EXPECT_NEAR(s::getFontSizeExtraLarge(r.w), r.extraLarge, 1e-9);
        EXPECT_NEAR(s::getSizeIconSize(r.w), r.icon, 1e-9);
        EXPECT_NEAR(s::getSizeTileTitle(r.w), r.tileTitle, 1e-9);
        EXPECT_NEAR(s::getSizeCallingBtn(r.w), r.callingBtn, 1e-9);
        EXPECT_NEAR(s::getCrmBtnPadding(r.w), r.crmPadding, 1e-9);
        EXPECT_NEAR(s::getDialerWidth(r.w), r.dialerWidth, 1e-9);
        EXPECT_NEAR(s::getDialerHorizontalPadding(r.w), r.dialerHorizontalPadding, 1e-9);
        EXPECT_NEAR(s::getDialPadRowWidth(r.w), r.dialPadRow, 1e-9);
        EXPECT_NEAR(s::getDividerHeight(r.w), r.divider, 1e-9);
        // Lengths are whole characters with the fraction cut off: 469 * 0.08 = 37.52 gives 37.
        EXPECT_EQ(s::getEllipsisLinkLength(r.w), r.link);
        EXPECT_EQ(s::getEllipsisFullName(r.w), r.fullName);
        EXPECT_EQ(s::getEllipsisCallStatusLength(r.w), r.callStatus);
        EXPECT_EQ(s::getEllipsisContactLength(r.w), r.contact);
        EXPECT_EQ(s::getEllipsisLengthFile(r.w), r.file);
    }
}

// The getters of the view context at the same widths.
TEST(Styles, ContextGettersAtTheListedWidths)
{
    struct Row {
        double w;
        double small, medium, large, extraLarge, tabMenu, bigButton, dialDigits, dialLetters;
        // Empty from 400 upwards, where no drawer width is expected; below that it is 0.8 of the
        // width, such as 256 at 320.
        std::optional<double> drawer;
    } rows[] = {
        { 320, 9.6, 12, 12.8, 16, 25.6, 66, 25.6, 8.32, 256 },
        { 350, 10.5, 12, 14, 17.5, 30, 80.5, 28, 9.1, 280 },
        { 400, 12, 12, 16, 18, 30, 92, 32, 12, std::nullopt },
        { 469, 12, 14.07, 16, 18, 30, 88, 32, 12, std::nullopt },
        { 470, 12, 14, 16, 18, 30, 88, 32, 12, std::nullopt },
        { 600, 12, 14, 16, 18, 30, 88, 32, 12, std::nullopt },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.w);
        // The height is the same in every row, so the modal height is 700 * 0.6 - 50 = 370
        // throughout.
        const BuildContextExtension c(QSizeF(r.w, 700));
        EXPECT_NEAR(c.smallFontSize(), r.small, 1e-9);
        EXPECT_NEAR(c.mediumFontSize(), r.medium, 1e-9);
        EXPECT_NEAR(c.largeFontSize(), r.large, 1e-9);
        EXPECT_NEAR(c.extraLargeFontSize(), r.extraLarge, 1e-9);
        EXPECT_NEAR(c.getSizeTabMenu(), r.tabMenu, 1e-9);
        EXPECT_NEAR(c.buttonSizeDialPad(), r.bigButton, 1e-9);
        EXPECT_NEAR(c.fontSizeDialPad(), r.dialDigits, 1e-9);
        EXPECT_NEAR(c.dialPadTextFontSize(), r.dialLetters, 1e-9);
        // Stops the test on a mismatch, because the value is dereferenced below and an empty
        // optional must not be.
        ASSERT_EQ(c.drawerWidth().has_value(), r.drawer.has_value());
        if (r.drawer)
            EXPECT_NEAR(*c.drawerWidth(), *r.drawer, 1e-9);
        EXPECT_NEAR(c.modalHeight(), 700 * 0.6 - 50, 1e-9);
    }
}

// Each pair takes the last width before a step and the first one after it, so moving a limit by
// one pixel or turning < into <= fails here.
TEST(Styles, ThresholdsAreExactlyAsWritten)
{
    EXPECT_EQ(s::getDividerHeight(375), 8);
    EXPECT_EQ(s::getDividerHeight(376), 16);
    // The share itself changes at this step: 375 * 0.05 = 18.75, but 376 * 0.02 = 7.52.
    EXPECT_NEAR(s::getDialerHorizontalPadding(375), 18.75, 1e-9);
    EXPECT_NEAR(s::getDialerHorizontalPadding(376), 7.52, 1e-9);
    EXPECT_NEAR(BuildContextExtension::getSizeTabMenu(340), 27.2, 1e-9);
    EXPECT_EQ(BuildContextExtension::getSizeTabMenu(341), 30);
    // The button shrinks as the window grows past the step: 439 * 0.23 = 100.97, then a fixed 88.
    EXPECT_NEAR(BuildContextExtension::buttonSizeDialPad(439), 100.97, 1e-9);
    EXPECT_EQ(BuildContextExtension::buttonSizeDialPad(440), 88);
    EXPECT_EQ(BuildContextExtension::buttonSizeDialPad(323), 66);
    EXPECT_NEAR(s::getDialPadRowWidth(324), 272.16, 1e-9);
    // 399 * 0.08 = 31.92 is cut to 31.
    EXPECT_EQ(s::getEllipsisContactLength(399), 31);
    EXPECT_EQ(s::getEllipsisContactLength(400), 40);
    EXPECT_NEAR(s::getFontSizeExtraLarge(449), 17.96, 1e-9);
    EXPECT_EQ(s::getFontSizeExtraLarge(450), 18);
    EXPECT_EQ(s::getEllipsisLengthFile(549), 16);
    EXPECT_EQ(s::getEllipsisLengthFile(550), 33);
    // Up to 389 the dialer takes the whole width, from 390 on 0.8 of it.
    EXPECT_NEAR(s::getDialerWidth(389), 389, 1e-9);
    EXPECT_NEAR(s::getDialerWidth(390), 312, 1e-9);
    // 710 * 0.6 - 50 = 376.
    EXPECT_NEAR(s::getModalHeight(710), 376, 1e-9);
    EXPECT_NEAR(s::getDialerPadding(400), 20, 1e-9);
}

TEST(Styles, DataDependentColours)
{
    EXPECT_EQ(s::getScreenBgColor(QStringLiteral("progress")).rgba(), 0xFF59B75Cu);
    EXPECT_EQ(s::getScreenBgColor(QStringLiteral("connecting")).rgba(), 0xFF2F80EDu);
    EXPECT_EQ(s::getScreenBgColor(QStringLiteral("init")).rgba(), 0xFF2F80EDu);
    for (const char *finished : { "ended", "declined", "busy" })
        EXPECT_EQ(s::getScreenBgColor(QString::fromLatin1(finished)).rgba(), 0xFF4FA352u) << finished;
    // A null status gets opaque white and not one of the call colours.
    EXPECT_EQ(s::getScreenBgColor(QString()).rgba(), 0xFFFFFFFFu);

    EXPECT_EQ(s::getVistrelColor(QStringLiteral("Visits")).rgba(), 0xFFCBEFFFu);
    EXPECT_EQ(s::getVistrelColor(QStringLiteral("Term")).rgba(), 0xFFECDDFFu);
    EXPECT_EQ(s::getVistrelColor(QStringLiteral("Referrer")).rgba(), 0xFFFFE5A0u);
    EXPECT_EQ(s::getVistrelColor(QStringLiteral("Campaign")).rgba(), 0xFFCBDAFFu);
    EXPECT_EQ(s::getVistrelColor(QStringLiteral("Source")).rgba(), 0xFFFFCBF0u);
    // The match is case-sensitive: "visits" does not get the colour of "Visits".
    EXPECT_EQ(s::getVistrelColor(QStringLiteral("visits")).rgba(), 0xFFBCED95u);

    // The result is the last digit of the number; an empty number gives an empty string and not a
    // digit.
    EXPECT_EQ(s::getUserIconNumber(QStringLiteral("380501234567")), QStringLiteral("7"));
    EXPECT_EQ(s::getUserIconNumber(QString()), QString());
    const auto settingsBtn = s::getTextStyleForSettingsBtn(600);
    EXPECT_EQ(settingsBtn.family, QStringLiteral("Open Sans"));
    EXPECT_EQ(settingsBtn.size, 14);
    EXPECT_EQ(settingsBtn.weight, 400);
    const auto title = BuildContextExtension::textStyleForSettingsTitle(320);
    // 320 * 0.04 = 12.8.
    EXPECT_NEAR(title.size, 12.8, 1e-9);
    EXPECT_EQ(title.weight, 600);
    // 85 % opacity: 0.85 * 255 = 216.75, rounded to 217.
    EXPECT_EQ(title.color.alpha(), 217);
}

} // namespace
