#pragma once

#include "models/debug_level.h"

#include <QList>
#include <QString>

namespace telvana
{

// What a row of the settings menu does when tapped.
enum class SettingsMenuAction {
    openPage, // pushes the named page with the menu's return handler (cloud upload, then pop)
    openPagePlain, // pushes the named page whose return handler only pops
    openSupport, // opens the support address
    openAbout, // pushes the About page
    openDebug, // pushes the debug screen
};

// One row of the settings menu: its label (a translation key), its icon (an
// asset path), the page route it opens (empty for the support row) and what a tap does.
struct SettingsMenuEntry {
    const char *title;
    QString icon;
    QString route;
    SettingsMenuAction action;

    bool operator==(const SettingsMenuEntry &other) const
    {
        return QString::fromUtf8(title) == QString::fromUtf8(other.title) && icon == other.icon && route == other.route
            && action == other.action;
    }
};

// The menu's rows at that debug level: the eight settings pages, "Support"
// and "About"; admin adds "Debug" for the debug screen, user adds "Debug" for
// the log-file page (left without a cloud upload).
QList<SettingsMenuEntry> settingsMenuEntries(DebugLevel level);

} // namespace telvana
