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
