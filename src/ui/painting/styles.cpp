/*
 * Derives sizes, text lengths and colours for the screens, the sizes and lengths from the window's
 * width or height. The default arguments go through displaySize to the window held by
 * DisplayMetrics, and the size functions multiply that width by coarse multipliers or return fixed
 * values. A result is not updated when the window is resized, so callers have to ask again, for
 * example from a function given to followDisplaySize.
 */
#include "ui/painting/styles.h"

#include "ui/painting/app_colors.h"
#include "ui/painting/display_metrics.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QWidget>
#include <cmath>

namespace telvana::styles
{

namespace
{
int characters(double value)
{
    return static_cast<int>(std::trunc(value));
}
} // namespace

void setDisplayWindow(QWidget *window)
{
    DisplayMetrics::instance().setWindow(window);
}

QSizeF displaySize()
{
    // Becomes null again when the registered window is destroyed, and the fallbacks below then
    // apply.
    QWidget *window = DisplayMetrics::instance().window();
    if (!window)
        window = QApplication::activeWindow();
    if (!window)
        return QSizeF(400, 710);
    return QSizeF(window->size());
}

double displayWidth()
{
    return displaySize().width();
}

double displayHeight()
{
    return displaySize().height();
}

double multiplierFor(int pixels)
{
    // Cutting the text keeps two decimals without rounding: 18 / 375 is 0.048 and becomes 0.04.
    // Different sizes can share a multiplier, as 12 and 14 both give 0.03. The limits used below
    // are matched to these cut values, so exact quotients would shift the sizes.
    const QString text = QString::number(pixels / 375.0, 'g', QLocale::FloatingPointShortest);
    return text.left(4).toDouble();
}

// Each function computes its value on the first call and keeps it. N is pasted into the function's
// name, so it must be a plain number.
#define TELVANA_MULTIPLIER(N)                                                                                          \
    double multiplier##N##px()                                                                                         \
    {                                                                                                                  \
        static const double value = multiplierFor(N);                                                                  \
        return value;                                                                                                  \
    }
TELVANA_MULTIPLIER(8)
TELVANA_MULTIPLIER(12)
TELVANA_MULTIPLIER(14)
TELVANA_MULTIPLIER(16)
TELVANA_MULTIPLIER(18)
TELVANA_MULTIPLIER(20)
TELVANA_MULTIPLIER(22)
TELVANA_MULTIPLIER(24)
TELVANA_MULTIPLIER(30)
TELVANA_MULTIPLIER(32)
TELVANA_MULTIPLIER(40)
TELVANA_MULTIPLIER(56)
TELVANA_MULTIPLIER(315)
#undef TELVANA_MULTIPLIER

double getFontSizeSmall(double w)
{
    return w < 400 ? w * multiplier12px() : 12;
}

double getFontSizeMedium(double w)
{
    // Flat at 12 up to and including 400, then 0.03 of the width (about 12.03 at 401, 14.07 at
    // 469), and 14 from 470 on.
    if (w <= 400)
        return 12;
    if (w < 470)
        return w * multiplier14px();
    return 14;
}

double getFontSizeLarge(double w)
{
    return w < 400 ? w * multiplier16px() : 16;
}
double getFontSizeExtraLarge(double w)
{
    // The limit is 450 because 18 / 0.04 = 450, so the size reaches 18 without a jump.
    return w < 450 ? w * multiplier18px() : 18;
}
double getSizeIconSize(double w)
{
    return w < 400 ? w * multiplier22px() : 22;
}
double getSizeTileTitle(double w)
{
    return w < 400 ? w * multiplier56px() : 56;
}
double getSizeCallingBtn(double w)
{
    // The reverse of the sizes above: fixed at 40 on narrow windows, growing from 400 on, where
    // 400 * 0.1 is also 40.
    return w < 400 ? 40 : w * multiplier40px();
}
double getCrmBtnPadding(double w)
{
    return w * multiplier24px();
}
double getDialerWidth(double w)
{
    // The result drops at the limit: 389 stays 389, while 390 gives 312.
    return w >= 390 ? w * 0.8 : w;
}
double getDialerPadding(double w)
{
    return w * multiplier22px();
}
double getDialerHorizontalPadding(double w)
{
    return w > 375 ? w * multiplier8px() : w * multiplier20px();
}

double getDialPadRowWidth(double w)
{
    // The width steps up at 324, from 244 to about 272 (324 * 0.84), then grows to about 314 just
    // below 375.
    if (w < 324)
        return 244;
    if (w < 375)
        return w * multiplier315px();
    return 315;
}

double getDividerHeight(double w)
{
    return w > 375 ? 16 : 8;
}
double getModalHeight(double h)
{
    // A height of 710 gives 376; below about 83 the result is negative.
    return h * 0.6 - 50;
}
int getEllipsisLinkLength(double w)
{
    return characters(w * multiplier32px());
}
int getEllipsisFullName(double w)
{
    // Jumps at the limit: 399 gives 23 characters, 400 gives 35.
    return w < 400 ? characters(w * multiplier24px()) : 35;
}
int getEllipsisCallStatusLength(double w)
{
    return w < 400 ? characters(w * multiplier14px()) : 40;
}
int getEllipsisContactLength(double w)
{
    return w < 400 ? characters(w * multiplier30px()) : 40;
}

int getEllipsisLengthFile(double w)
{
    // Wide windows use the larger multiplier: 549 gives 16 characters, 550 gives 33.
    return characters(w >= 550 ? w * multiplier24px() : w * multiplier14px());
}

QString getUserIconNumber(const QString &text)
{
    return text.isEmpty() ? QString() : text.right(1);
}

QColor getScreenBgColor(const QString &status)
{
    if (status == QLatin1String("progress"))
        return QColor::fromRgba(AppColors::callConnected);
    if (status == QLatin1String("connecting") || status == QLatin1String("init"))
        return QColor::fromRgba(AppColors::callIncoming);
    if (status == QLatin1String("ended") || status == QLatin1String("declined") || status == QLatin1String("busy"))
        return QColor::fromRgba(0xFF4FA352);
    // Reached by an empty status and by any name not listed above; the comparison is
    // case-sensitive.
    return QColor(Qt::white);
}

QColor getVistrelColor(const QString &key)
{
    if (key == QLatin1String("Visits"))
        return QColor::fromRgba(0xFFCBEFFF);
    if (key == QLatin1String("Term"))
        return QColor::fromRgba(0xFFECDDFF);
    if (key == QLatin1String("Referrer"))
        return QColor::fromRgba(0xFFFFE5A0);
    if (key == QLatin1String("Campaign"))
        return QColor::fromRgba(0xFFCBDAFF);
    if (key == QLatin1String("Source"))
        return QColor::fromRgba(0xFFFFCBF0);
    return QColor::fromRgba(0xFFBCED95);
}

TextStyle getTextStyleForSettingsBtn(double w)
{
    // Names its own font family, so this text does not follow the application font.
    return TextStyle { QColor(Qt::white), getFontSizeMedium(w), 400, 0.1, QStringLiteral("Open Sans") };
}

} // namespace telvana::styles
