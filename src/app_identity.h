#pragma once

class QApplication;

namespace telvana
{

// The application's name for the desktop and for Qt: organisation and
// application names (the settings file is ~/.config/Telvana/telvana.conf),
// the display name, the desktop entry ("telvana.desktop"), the window icon,
// and the app theme (font, palette, selection colour). Called by main()
// right after the QApplication is made, before anything is drawn.
void applyApplicationIdentity(QApplication &app);

inline constexpr const char *kOrganizationName = "Telvana";
inline constexpr const char *kApplicationName = "telvana";
inline constexpr const char *kApplicationIcon = ":/assets/images/logo/app_icon.svg";

} // namespace telvana
