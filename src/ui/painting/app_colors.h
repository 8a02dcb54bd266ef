#pragma once

#include <QColor>
#include <QRgb>

namespace telvana::AppColors
{

// Colours that carry meaning across the kit (ARGB).
inline constexpr QRgb primary = 0xFF4BAE50; // primary and delay buttons, answer, focus, links
inline constexpr QRgb hangUpRed = 0xFFB3261E; // hang-up buttons, audio-device notice
inline constexpr QRgb cancelRedText = 0xFFEB5757; // cancel button without background
inline constexpr QRgb warningOrange = 0xFFF2994A; // warning button, notifications notice
inline constexpr QRgb grey = 0xFF979797; // cancel buttons, disabled text, search icons
inline constexpr QRgb lightGreen = 0xFFC1E4C2; // info snack bar and secondary button background
inline constexpr QRgb darkText = 0xFF1D221D; // text on light green
inline constexpr QRgb alertBackground = 0xFF78261E; // alert snack bar
inline constexpr QRgb avatarBackground = 0xFFCBDAFF; // default avatar background
inline constexpr QRgb pbxNotice = 0xFFCC561E; // lost PBX connection notice
inline constexpr QRgb debugMarker = 0xFFFF6B35; // "DEBUG MODE" strip
inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb departmentAvatar = 0xFFF2934A; // department avatars of the contact book
inline constexpr QRgb paleCard = 0xFFF5F8FA; // a card that cannot be chosen
inline constexpr QRgb actionBlue = 0xFF1E88E5; // neutral action buttons (the log page's "Show")
inline constexpr QRgb errorRed = 0xFFB3261E; // error titles, a critical update, counter badges
inline constexpr QRgb menuText = 0xFF263238; // menu and drawer items
inline constexpr QRgb statusOneHour = 0xFFF2934A; // do not disturb for an hour; a line that is down
inline constexpr QRgb statusOneDay = 0xFFF2BD4A; // do not disturb for a day

// The call bars and the call page's progress.
inline constexpr QRgb callConnected = 0xFF59B75C; // a connected or outgoing call
inline constexpr QRgb callIncoming = 0xFF2F80ED; // an incoming call
inline constexpr QRgb callWaiting = 0xFFF7DC88; // waiting and on hold
inline constexpr QRgb callDialerBand = 0x2E000000; // 18 % black behind the call page's dial pad
inline constexpr QRgb callCardShade = 0x33000000; // 20 % black under the caller card

// The dial pad.
inline constexpr QRgb dialKey = 0xFFE9EDF0;
inline constexpr QRgb dialKeyPressed = 0xFFA3BAC7;
inline constexpr QRgb fieldFill = 0xFFF5F5F5; // the number field, others' chat bubbles
inline constexpr QRgb hintText = 0x66000000; // 40 % black

// The messenger's dialog.
inline constexpr QRgb dropGreen = 0xFF5FC464; // the file drop region
inline constexpr QRgb paleYellow = 0xFFFFF8E1; // the media pop-up's note
inline constexpr QRgb tooltipGrey = 0xFF424242;
inline constexpr QRgb requestOrange = 0xFFCC561E; // the bars that ask the client for contact details

// Black at the kit's three text opacities and the divider opacity.
inline QColor black85()
{
    return QColor(0, 0, 0, qRound(0.85 * 255));
}
inline QColor black75()
{
    return QColor(0, 0, 0, qRound(0.75 * 255));
}
inline QColor black60()
{
    return QColor(0, 0, 0, qRound(0.60 * 255));
}
inline QColor black12()
{
    return QColor(0, 0, 0, qRound(0.12 * 255));
}
// Red 76, green 104, blue 104 at 6 %: the search field and the open tile.
inline QColor tint6()
{
    return QColor(76, 104, 104, qRound(0.06 * 255));
}

} // namespace telvana::AppColors
