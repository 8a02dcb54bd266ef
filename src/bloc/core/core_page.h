#pragma once

#include "bloc/core/core_event.h"
#include "bloc/core/core_state.h"
#include "bloc/voip/voip_state.h"
#include "models/custom_status.h"
#include "services/helpers/unset_links.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace telvana
{

class CoreNavigationBar;
class CoreUserAvatar;

// What the main page sends and opens.
struct CorePageLinks {
    std::function<void(const CoreEvent &)> sendCore;
    std::function<void()> logout; // AuthenticationLogoutRequested
    std::function<void()> openSettings; // the settings menu
    std::function<void()> createContact; // the contact page in create mode
    // Builds the page of a tab; the page owns nothing of the route.
    std::function<QWidget *(int navigationIndex)> pageFor;
    // Shows the custom-status picker sheet.
    std::function<void(QWidget *sheet)> showSheet;
    std::function<void(QWidget *sheet)> closeSheet;

    QStringList unsetLinks() const
    {
        return UnsetLinks()("sendCore", sendCore)("logout", logout)("openSettings", openSettings)(
            "createContact", createContact)("pageFor", pageFor)("showSheet", showSheet)("closeSheet", closeSheet)
            .names();
    }
};

// The bottom navigation: five icon tabs with the messenger badge.
class CoreNavigationBar : public QWidget
{
    Q_OBJECT
public:
    explicit CoreNavigationBar(std::function<void(int)> onTab, QWidget *parent = nullptr);
    void render(int navigationIndex, const QMap<int, int> &notifyValues);
    QToolButton *tab(int index) const { return m_tabs.value(index); }
    QString badgeText(int index) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeBadge(int index);

    std::function<void(int)> m_onTab;
    QList<QToolButton *> m_tabs;
    QList<QLabel *> m_badges;
    // One icon per picture of a tab. A new QIcon on every render would draw
    // and cache its pixmaps anew at each pushed event.
    QHash<QString, QIcon> m_icons;
    int m_index = -1;
};

// The custom-status picker: the project's statuses with the timer of the row that opened it.
class CoreCustomStatusesModal : public QWidget
{
    Q_OBJECT
public:
    CoreCustomStatusesModal(std::optional<DndTimerValue> timer, std::function<void(const CoreEvent &)> sendCore,
        std::function<void()> close, QWidget *parent = nullptr);
    void render(const CoreState &state);
    void setCloseHandler(std::function<void()> close) { m_close = std::move(close); }
    bool hasSearch() const;
    int rowCount() const;

private:
    std::optional<DndTimerValue> m_timer;
    std::function<void(const CoreEvent &)> m_sendCore;
    std::function<void()> m_close;
    QWidget *m_search = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_empty = nullptr;
    int m_rowCount = 0;
};

// The one page of the signed-in application: app bar, drawer, the hosts and
// bars above the tab page, and the bottom navigation.
class CorePage : public QWidget
{
    Q_OBJECT
public:
    explicit CorePage(CorePageLinks links, QWidget *parent = nullptr);

    // The hosts and bars of the body, top to bottom (any may be null).
    void setBodyHosts(QWidget *powerDialerPanel, QWidget *notifications, QWidget *callBars);

    void render(const CoreState &state);
    void renderLine(const VoIPState &state);
    // Whether the create-contact button shows (from the contact book's state).
    void setCreateContactAvailable(bool available);

    QString title() const;
    const CorePageLinks &links() const { return m_links; }
    QWidget *currentTabPage() const { return m_page; }
    CoreNavigationBar *navigationBar() const { return m_bar; }
    QWidget *drawer() const { return m_drawer; }
    bool isDrawerOpen() const;
    void openDrawer();
    void closeDrawer();
    // Runs the drawer row of an item as a tap would ("Online", "Settings", ...; by status id for statuses).
    void tapStatus(const AppStatus &status);
    void tapSettings();
    void tapLogout();
    QWidget *picker() const { return m_picker; }
    bool lineUp() const { return m_lineUp; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A press on the dimmed page outside the drawer, or Escape, closes the drawer.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildDrawer();
    void showTab(int index);
    void openPicker(std::optional<DndTimerValue> timer);

    CorePageLinks m_links;
    CoreState m_state;
    bool m_rendered = false;
    bool m_lineUp = false;
    bool m_createContact = false;
    QLabel *m_title = nullptr;
    CoreUserAvatar *m_avatar = nullptr;
    QToolButton *m_createContactButton = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_page = nullptr;
    int m_pageIndex = -1;
    CoreNavigationBar *m_bar = nullptr;
    QWidget *m_scrim = nullptr;
    QWidget *m_drawer = nullptr;
    QPointer<CoreCustomStatusesModal> m_picker;
};

// The translation key of a status name for the profile row and the drawer rows.
QString statusLabel(const AppStatus &status);

} // namespace telvana
