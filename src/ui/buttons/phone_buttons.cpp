/*
 * Defines the telephone buttons as presets of the round icon button: each constructor picks an
 * icon, colours and sizes, and the base class does the painting and the clicks. The answer and
 * hang-up kinds take their side from the display and renew it through setBox(); the others keep
 * the side they are built with. The big kinds also set a translated tooltip through the
 * retranslation hook.
 */
#include "ui/buttons/phone_buttons.h"

#include "services/localization.h"
#include "ui/context.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/display_metrics.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/retranslate.h"

namespace telvana
{

namespace
{
QString kitIcon(const char *name)
{
    return AppIcons::kitIconPath(QString::fromLatin1(name));
}

// Asks the styles anew on each call and caches nothing, so the resize callbacks get the current
// value.
double callingSide()
{
    return styles::getSizeCallingBtn();
}

// Unlike the side above, this one is derived from the display width passed in here.
double bigSide()
{
    return BuildContextExtension::buttonSizeDialPad(styles::displayWidth());
}
} // namespace

// Forwards all arguments unchanged; note that height comes before width, as in the base class.
PhoneButton::PhoneButton(std::function<void()> onPressed, const QString &iconPath, const QColor &iconColor,
    const QColor &backgroundColor, double iconSize, double padding, double height, double width, QWidget *parent)
    : RoundIconButton(
        std::move(onPressed), iconPath, iconColor, backgroundColor, iconSize, padding, height, width, parent)
{
}

// Coloured icon on white, the reverse of the big answer button. The caller's padding matters only
// above 0, where it can shrink the icon of 25.
PickUpPhone::PickUpPhone(std::function<void()> onPressed, double padding, QWidget *parent)
    : PhoneButton(std::move(onPressed), kitIcon("phone"), QColor::fromRgba(AppColors::primary), Qt::white, 25, padding,
        callingSide(), callingSide(), parent)
{
    // The constructor arguments fix the first size only; this callback replaces the box when the
    // display size changes.
    followDisplaySize(this, [this] { setBox(callingSide(), callingSide()); });
}

// Same layout as the small answer button, with the hang-up icon in red.
PutDownPhone::PutDownPhone(std::function<void()> onPressed, double padding, QWidget *parent)
    : PhoneButton(std::move(onPressed), kitIcon("phone_down"), QColor::fromRgba(AppColors::hangUpRed), Qt::white, 25,
        padding, callingSide(), callingSide(), parent)
{
    followDisplaySize(this, [this] { setBox(callingSide(), callingSide()); });
}

// With a padding of 0 the icon stays at 30 whatever side the display gives.
PickUpPhoneBig::PickUpPhoneBig(std::function<void()> onPressed, QWidget *parent)
    : PhoneButton(std::move(onPressed), kitIcon("phone"), Qt::white, QColor::fromRgba(AppColors::primary), 30, 0,
        bigSide(), bigSide(), parent)
{
    followDisplaySize(this, [this] { setBox(bigSide(), bigSide()); });
    retranslateOnLanguageChange(this, [this] { setToolTip(translate("Pick up call")); });
}

// The padding of 18 limits the icon to the side less 36: a side of 70 leaves 34 and the icon keeps
// its 30, while a side of 58 leaves 22 and shrinks it to that.
PutDownPhoneBig::PutDownPhoneBig(std::function<void()> onPressed, QWidget *parent)
    : PhoneButton(std::move(onPressed), kitIcon("phone_down"), Qt::white, QColor::fromRgba(AppColors::hangUpRed), 30,
        18, bigSide(), bigSide(), parent)
{
    followDisplaySize(this, [this] { setBox(bigSide(), bigSide()); });
    retranslateOnLanguageChange(this, [this] { setToolTip(translate("Hangup call")); });
}

// The side serves as both height and width and does not follow the display, while the icon stays
// at 24 even in a small button.
DialpadButton::DialpadButton(std::function<void()> onPressed, double side, QWidget *parent)
    : PhoneButton(std::move(onPressed), kitIcon("dialpad"), AppColors::black85(), Qt::white, 24, 0, side, side, parent)
{
}

// Fixed at 58 by 58, the default side of the dialpad button, so that the two match in a row.
NewCallButton::NewCallButton(std::function<void()> onPressed, QWidget *parent)
    : PhoneButton(std::move(onPressed), kitIcon("add_call"), AppColors::black85(), Qt::white, 24, 0, 58, 58, parent)
{
}

// The same measures and colours as the new-call button; only the icon differs.
CreateContactButton::CreateContactButton(std::function<void()> onPressed, QWidget *parent)
    : PhoneButton(std::move(onPressed), kitIcon("person_add"), AppColors::black85(), Qt::white, 24, 0, 58, 58, parent)
{
}

// Derives from the round button directly and names its asset by full path, not through the kit.
// Passing no icon colour hands the renderer no tint. The padding of 0 leaves the picture at 35, so
// its box reaches 1.5 past the 32 wide circle on each side.
SmsNumber::SmsNumber(std::function<void()> onPressed, QWidget *parent)
    : RoundIconButton(std::move(onPressed), QStringLiteral("assets/images/smsIcon.svg"), std::nullopt, Qt::white, 35, 0,
        32, 32, parent)
{
    setIconWidth(35);
}

} // namespace telvana
