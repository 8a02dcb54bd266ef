/*
 * Builds the rows of the settings menu as plain data: the same ten for everyone, then at most one
 * debug row chosen by level. Nothing is opened here; each entry only names its route and the
 * action for a tap.
 */
#include "bloc/settings/settings_menu.h"

namespace telvana
{

namespace
{

// Turns a bare name into an asset path: "media" becomes assets/images/settings_menu/media.svg.
QString icon(const char *name)
{
    return QStringLiteral("assets/images/settings_menu/%1.svg").arg(QString::fromLatin1(name));
}

} // namespace

QList<SettingsMenuEntry> settingsMenuEntries(DebugLevel level)
{
    // Routes must equal the pages' own route names, such as "MediaSettingsView" and
    // "HotkeysSettingsView". Titles are kept as bare pointers, which string literals satisfy by
    // living as long as the program.
    QList<SettingsMenuEntry> entries {
        { "Application settings", icon("application"), QStringLiteral("ApplicationSettingsView"),
            SettingsMenuAction::openPage },
        { "Notifications and sounds", icon("notifications"), QStringLiteral("NotificationsAndSoundsSettingsView"),
            SettingsMenuAction::openPage },
        { "Media settings", icon("media"), QStringLiteral("MediaSettingsView"), SettingsMenuAction::openPage },
        { "Vistrel settings", icon("vistrel"), QStringLiteral("VistrelSettingsView"), SettingsMenuAction::openPage },
        { "Call history settings", icon("call_history"), QStringLiteral("CallHistorySettingsView"),
            SettingsMenuAction::openPage },
        { "VoIP settings", icon("voip"), QStringLiteral("VoIPSettingsView"), SettingsMenuAction::openPage },
        { "Power Dialer settings", icon("power_dialer"), QStringLiteral("PowerDialerSettingsView"),
            SettingsMenuAction::openPage },
        { "Hotkeys", icon("hotkeys"), QStringLiteral("HotkeysSettingsView"), SettingsMenuAction::openPage },
        { "Support", icon("support"), QString(), SettingsMenuAction::openSupport },
        { "About", icon("about"), QStringLiteral("AboutView"), SettingsMenuAction::openAbout },
    };
    // Both debug rows share label and icon and differ in route and action. There is no default
    // branch, so a new level would get just the ten rows.
    switch (level) {
    case DebugLevel::admin:
        entries.append({ "Debug", icon("debug"), QStringLiteral("DebugView"), SettingsMenuAction::openDebug });
        break;
    case DebugLevel::user:
        entries.append(
            { "Debug", icon("debug"), QStringLiteral("SettingsDebugView"), SettingsMenuAction::openPagePlain });
        break;
    case DebugLevel::none:
        break;
    }
    return entries;
}

} // namespace telvana
