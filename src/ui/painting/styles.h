#pragma once

#include "ui/painting/text_style.h"

#include <QColor>
#include <QSizeF>
#include <QString>

class QWidget;

// Display-scaled sizes. Every function is a pure function of the window's
// logical width w (and height h where named); the default argument reads the
// size of the application's one window at the time of the call. Below a
// threshold a size grows with w, at and above it the size is fixed; the
// thresholds are exact (w < 400 puts 400 on the fixed side).
namespace telvana::styles
{

// The window whose size the defaults read; the main window registers itself.
// Without one the active window is used, else 400 by 710.
void setDisplayWindow(QWidget *window);
QSizeF displaySize();
double displayWidth();
double displayHeight();

// The scaling multipliers: N / 375 written in its shortest decimal form, cut
// after the fourth character and parsed back. Computed once.
double multiplierFor(int pixels);
double multiplier8px();
double multiplier12px();
double multiplier14px();
double multiplier16px();
double multiplier18px();
double multiplier20px();
double multiplier22px();
double multiplier24px();
double multiplier30px();
double multiplier32px();
double multiplier40px();
double multiplier56px();
double multiplier315px();

double getFontSizeSmall(double w = displayWidth());
double getFontSizeMedium(double w = displayWidth());
double getFontSizeLarge(double w = displayWidth());
double getFontSizeExtraLarge(double w = displayWidth());
double getSizeIconSize(double w = displayWidth());
double getSizeTileTitle(double w = displayWidth());
double getSizeCallingBtn(double w = displayWidth());
double getCrmBtnPadding(double w = displayWidth());
double getDialerWidth(double w = displayWidth());
double getDialerPadding(double w = displayWidth());
double getDialerHorizontalPadding(double w = displayWidth());
double getDialPadRowWidth(double w = displayWidth());
double getDividerHeight(double w = displayWidth());
double getModalHeight(double h = displayHeight());
// Lengths in characters (the product truncated towards zero).
int getEllipsisLinkLength(double w = displayWidth());
int getEllipsisFullName(double w = displayWidth());
int getEllipsisCallStatusLength(double w = displayWidth());
int getEllipsisContactLength(double w = displayWidth());
int getEllipsisLengthFile(double w = displayWidth());

// The last character of the text (empty for an empty text).
QString getUserIconNumber(const QString &text);
// Background of the call screen by the active call's extended status name
// ("progress", "connecting", "init", "ended", "declined", "busy"); an empty
// name means no active call.
QColor getScreenBgColor(const QString &activeCallExtendedStatus);
// Cell colour of the visitor-insight two-column view (exact key match).
QColor getVistrelColor(const QString &key);
TextStyle getTextStyleForSettingsBtn(double w = displayWidth());

} // namespace telvana::styles
