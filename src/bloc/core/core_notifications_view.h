#pragma once

#include "bloc/core/core_event.h"
#include "bloc/core/core_presentation_event.h"
#include "bloc/core/core_state.h"
#include "bloc/voip/voip_event.h"
#include "bloc/voip/voip_state.h"
#include "services/helpers/unset_links.h"
#include "ui/notifications/top_notification.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace telvana
{

// What the banners, dialogs and sheets of the main page need.
struct CoreModalLinks {
    std::function<void(const CoreEvent &)> sendCore;
    std::function<void(const VoIPEvent &)> sendVoIP;
    // Shows a dialog or sheet over the page; closes the one given.
    std::function<void(QWidget *dialog, bool barrierDismissible)> showDialog;
    std::function<void(QWidget *sheet, bool barrierDismissible)> showSheet;
    std::function<void(QWidget *content)> closeRoute;
    // Opens the download address.
    std::function<void()> openDownload;
    // Window close after confirmation: prevent-close off, terminate, close.
    std::function<void()> closeApplication;
    // The settings menu with the permission centre on top of it.
    std::function<void()> openPermissionCenter;
    // Whether the call screen is in front (it shows the engine's alerts itself).
    std::function<bool()> callScreenShown;

    QStringList unsetLinks() const
    {
        return UnsetLinks()("sendCore", sendCore)("sendVoIP", sendVoIP)("showDialog", showDialog)("showSheet",
            showSheet)("closeRoute", closeRoute)("openDownload", openDownload)("closeApplication", closeApplication)(
            "openPermissionCenter", openPermissionCenter)("callScreenShown", callScreenShown)
            .names();
    }
};

// The banners at the top of the main page and the snack bars of the core and
// VoIP presentation events.
class CoreNotificationsView : public QWidget
{
    Q_OBJECT
public:
    const CoreModalLinks &links() const { return m_links; }
    explicit CoreNotificationsView(CoreModalLinks links, QWidget *parent = nullptr);

    void render(const CoreState &core, const VoIPState &voip);
    void present(const CorePresentationEvent &event);
    void present(const VoIPPresentationEvent &event);

    QWidget *pbxBanner() const { return m_pbx; }
    QWidget *versionBanner() const { return m_version; }
    QWidget *mediaBanner() const { return m_media; }
    QWidget *permissionsBanner() const { return m_permissions; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CoreModalLinks m_links;
    TopNotification *m_pbx = nullptr;
    QWidget *m_version = nullptr;
    TopNotification *m_media = nullptr;
    TopNotification *m_permissions = nullptr;
    NewVersionSeverity m_severity = NewVersionSeverity::none;
};

// The hosts that draw nothing and open their dialog or sheet from the core state.
class CoreModalHosts : public QObject
{
    Q_OBJECT
public:
    CoreModalHosts(CoreModalLinks links, QObject *parent = nullptr);

    // The close dialog, the lost-connection dialog and the update sheet react to their fields.
    void renderCore(const CoreState &state);
    void renderVoIP(const VoIPState &state);

    QWidget *closeDialog() const { return m_closeDialog; }
    QWidget *lostConnectionDialog() const { return m_lostDialog; }
    QWidget *updateSheet() const { return m_updateSheet; }
    bool lostConnectionOpen() const { return m_lostOpen; }

private:
    void openCloseDialog();
    void openLostConnection();
    void openUpdateSheet(NewVersionSeverity severity);
    void maybeCloseApplication();
    void closeOwn(QWidget *route);

    CoreModalLinks m_links;
    std::optional<CoreState> m_core;
    bool m_callsEmpty = true;
    bool m_lostOpen = false;
    bool m_closing = false;
    QPointer<QWidget> m_closeDialog;
    QPointer<QWidget> m_lostDialog;
    QPointer<QWidget> m_updateSheet;
};

} // namespace telvana
