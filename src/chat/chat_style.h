#pragma once

#include <QColor>
#include <QRgb>
#include <QString>

// The chat component's own palette and glyph assets.
namespace telvana::chat
{

inline constexpr QRgb othersBubble = 0xFFF5F5F5; // bubbles of the other side
inline constexpr QRgb inputFill = 0xFFF7F7FC; // the message field
inline constexpr QRgb barLine = 0xFFEDEDED; // lines above and below the input bar
inline constexpr QRgb missingPicture = 0xFFBDBDBD; // an image without a source yet
inline constexpr QRgb uploadGlyph = 0xFF8CDE90; // the transfer glyph
inline constexpr QRgb avatarGrey = 0xFFEEEEEE;
inline constexpr QRgb sendDisabled = 0xFF979797;
inline constexpr QRgb sendEnabled = 0xFF4BAE50;
inline constexpr QRgb errorRed = 0xFFE53935;
inline constexpr QRgb searchFill = 0xFFF0F0F0; // the emoji search field

inline QColor blackAlpha(double opacity)
{
    return QColor(0, 0, 0, qRound(opacity * 255));
}
inline QColor whiteAlpha(double opacity)
{
    return QColor(255, 255, 255, qRound(opacity * 255));
}

// Glyphs of the application's icon font "QORIcons", by code point.
namespace glyph
{
inline constexpr char16_t attach = 59392;
inline constexpr char16_t audioFile = 59393;
inline constexpr char16_t downloadAvailable = 59394;
inline constexpr char16_t imageFile = 59397;
inline constexpr char16_t send = 59398;
inline constexpr char16_t videoFile = 59399;
inline constexpr char16_t transfer = 59402;
inline constexpr char16_t processing = 59403;
inline constexpr char16_t failed = 59404;
inline constexpr char16_t otherFile = 59409;
} // namespace glyph

// The picture drawn for a glyph code point ("assets/images/qor_icons/<code>.svg").
inline QString qorIconPath(char16_t codePoint)
{
    return QStringLiteral("assets/images/qor_icons/%1.svg").arg(int(codePoint));
}
// The chat's standard glyphs (emoji face, apps grid, arrows...).
inline QString chatIconPath(const char *name)
{
    return QStringLiteral("assets/images/chat_icons/%1.svg").arg(QLatin1String(name));
}

} // namespace telvana::chat
