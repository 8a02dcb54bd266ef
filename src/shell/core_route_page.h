#pragma once

#include "bloc/core/core_call_bars_view.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace telvana
{

class CallScreenRouter;
class CoreClock;
struct CoreState;
struct DialogChatExtrasDeps;
class CorePage;
class CoreScope;
class CoreWaitingCallListCallBarView;
class HotkeyService;
class PowerDialerBloc;
class RepositoryRegistry;
class SMSMessengerDialogChatPage;
struct MessengerPopResult;

// The page of route "/core": owns the route's state objects (closed when the
// route goes) and wires them into the main page, its bars, hosts and tabs.
class CoreRoutePage : public QWidget
{
    Q_OBJECT
public:
    struct Options {
        HotkeyService *hotkeys = nullptr; // none: the route makes its own
        std::shared_ptr<CoreClock> clock; // none: the system clock
        std::function<void()> quit; // none: the application quits
    };

    CoreRoutePage(std::shared_ptr<RepositoryRegistry> registry, std::function<void()> logout,
        HotkeyService *hotkeys = nullptr, QWidget *parent = nullptr);
    CoreRoutePage(std::shared_ptr<RepositoryRegistry> registry, std::function<void()> logout, Options options,
        QWidget *parent = nullptr);
    ~CoreRoutePage() override;

    CoreScope &scope() { return *m_scope; }
    CorePage *page() const { return m_page; }
    CoreWaitingCallListCallBarView *callBars() const { return m_callBars; }
    // The call bars across the top of the other pages (once the route is shown).
    CoreWaitingCallListCallBarView *pageCallBars() const { return m_pageCallBars; }
    // Where the power dialer's panel goes once it exists.
    void setPowerDialerPanel(QWidget *panel);

    // What the call screen embeds from beside the route: the power dialer (its
    // strip), the visitor-insight card and the SMS chat. Each may stay empty.
    struct CallScreenExtras {
        PowerDialerBloc *powerDialer = nullptr;
        std::function<QWidget *(const QString &visitorId, const QString &phone)> visitorCard;
        std::function<void(const QString &phone, const QString &visitorId)> openSms;
    };
    void setCallScreenExtras(CallScreenExtras extras) { m_callScreenExtras = std::move(extras); }
    // Pushes the call screen ("CallView"), with the call's number or without (empty).
    void openCallScreen(const QString &number = QString());

    // The route names of the pages the main page opens.
    static QString callRouteName() { return QStringLiteral("CallView"); }

    // Pushes the SMS chat with that number and the client's visitor id (may be empty).
    void openSms(const QString &phone, const QString &googleClientId = QString());
    // Binds the actions menu of an SMS chat page over this route.
    // A page the dialog list opened hands its dialog over through `handOver`.
    void installSmsChatActions(SMSMessengerDialogChatPage *page, const QString &googleClientId,
        std::function<void(const MessengerPopResult &)> handOver = {});

protected:
    bool event(QEvent *event) override;

private:
    QWidget *pageFor(int index);
    void watchNavigationHistory();
    void renderPageCallBars(const VoIPState &state);
    void applyLanguage(const CoreState &state);
    // What a chat's extras and menu reach over this route.
    DialogChatExtrasDeps chatExtrasDeps();

    std::shared_ptr<RepositoryRegistry> m_registry;
    // Made here when the route is given none.
    std::unique_ptr<HotkeyService> m_ownHotkeys;
    std::unique_ptr<CoreScope> m_scope;
    bool m_historyWatched = false;
    CorePage *m_page = nullptr;
    // The route's own subscriptions to the state objects, dropped before the screens go.
    QList<QMetaObject::Connection> m_subscriptions;
    CoreWaitingCallListCallBarView *m_callBars = nullptr;
    QPointer<CoreWaitingCallListCallBarView> m_pageCallBars;
    std::unique_ptr<CallScreenRouter> m_callScreenRouter;
    QWidget *m_powerDialerSlot = nullptr;
    CallBarLinks m_callBarLinks;
    CallScreenExtras m_callScreenExtras;
};

} // namespace telvana
