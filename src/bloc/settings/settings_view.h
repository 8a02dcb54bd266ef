#pragma once

#include "bloc/settings/settings_core_link.h"
#include "bloc/settings/settings_menu.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace telvana
{

class RepositoryRegistry;
class SimplePage;
class VersionLineWidget;

// Builds a page for the route: given the return handler its back button runs.
using SettingsPageBuilder = std::function<QWidget *(std::function<void()> onReturn)>;
using SettingsPageBuilders = QHash<QString, SettingsPageBuilder>;

// The side of a settings menu icon: 0.07 of the window's width below 400 px,
// 28 from 400 on.
int settingsMenuIconSize(double windowWidth);

// One tappable row of the settings menu: the icon, then the translated title,
// over a thin bottom border.
class SettingsMenuRow : public QWidget
{
    Q_OBJECT
public:
    SettingsMenuRow(const SettingsMenuEntry &entry, QWidget *parent = nullptr);

    const SettingsMenuEntry &entry() const { return m_entry; }
    QString shownTitle() const;

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyStyle();

    SettingsMenuEntry m_entry;
    QWidget *m_icon;
    QLabel *m_title;
};

// The settings menu (route "SettingsView"): one row per settings page, the
// support address, About and, by the debug level, the debug page; under them
// the version line. Leaving a page opened with the menu's return handler asks
// for a cloud upload of the settings; leaving the menu itself uploads nothing.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *routeName = "SettingsView";

    // `pages`: the page builders by route name; a row whose page is missing only logs.
    SettingsView(SettingsCoreLink link, SettingsPageBuilders pages, QWidget *parent = nullptr);

    // The builders of the pages this menu opens that exist: application
    // settings, About (with the licences) and the debug screen.
    static SettingsPageBuilders defaultPages(RepositoryRegistry &registry, SettingsCoreLink link);
    // Adds the option pages: notifications and sounds, visitor insight, call
    // history, VoIP, media, hotkeys and the log-file page.
    static void addOptionPages(SettingsPageBuilders &pages, RepositoryRegistry &registry, SettingsCoreLink link);

    // The menu's return handler: a cloud upload with its success message, then the page popped.
    void returnButtonHandler();

    QList<SettingsMenuRow *> rows() const;
    SettingsMenuRow *row(const QString &titleKey) const;
    VersionLineWidget *versionLine() const { return m_version; }
    SimplePage *page() const { return m_page; }

    // Taps a row, as a click does.
    void tap(const SettingsMenuEntry &entry);
    // Opens the permission centre on top of the menu; leaving it closes only it.
    void openPermissionCenter();

private:
    void rebuild();
    void openPage(const QString &route, std::function<void()> onReturn);

    SettingsCoreLink m_link;
    SettingsPageBuilders m_pages;
    SimplePage *m_page = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    VersionLineWidget *m_version = nullptr;
};

} // namespace telvana
