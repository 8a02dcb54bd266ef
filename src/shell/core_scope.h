#pragma once

#include "bloc/contact_book/call_actions.h"
#include "bloc/core/core_links.h"
#include "bloc/settings/settings_core_link.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>

namespace telvana
{

class ApplicationSettingsBloc;
class CallHistoryBloc;
class ContactBookBloc;
class CoreBloc;
class CoreClock;
struct CoreLinks;
class DialerBloc;
class HotkeyService;
class MessengerBloc;
class PowerDialerBloc;
class PowerDialerLink;
class PowerDialerVoip;
class RepositoryRegistry;
class VoIPBloc;

// The state objects of the signed-in application ("/core"): VoIP, application
// settings, core, dial pad and contact book, each built the first time it is
// read and closed, newest first, by close(). The adapters that let them talk
// to one another live here as well.
class CoreScope : public QObject
{
    Q_OBJECT
public:
    // How the state objects are made; the defaults build them over the registry.
    struct Factories {
        std::function<std::unique_ptr<VoIPBloc>()> voip;
        std::function<std::unique_ptr<ApplicationSettingsBloc>()> applicationSettings;
        std::function<std::unique_ptr<CoreBloc>(CoreLinks links)> core;
        std::function<std::unique_ptr<ContactBookBloc>()> contactBook;
        std::function<std::unique_ptr<CallHistoryBloc>()> callHistory;
        // Given the route's core state object.
        std::function<std::unique_ptr<MessengerBloc>(CoreBloc &core)> messenger;
        // Left empty where the route has no power dialer.
        std::function<std::unique_ptr<PowerDialerBloc>()> powerDialer;
    };

    // `clock`: the core's timers (none: the system clock).
    explicit CoreScope(std::shared_ptr<RepositoryRegistry> registry, HotkeyService *hotkeys = nullptr,
        QObject *parent = nullptr, std::shared_ptr<CoreClock> clock = {});
    CoreScope(Factories factories, QObject *parent = nullptr);
    ~CoreScope() override;

    VoIPBloc &voip();
    ApplicationSettingsBloc &applicationSettings();
    // Builds VoIP and application settings first; adds ApplyAppSettingsEvent once.
    CoreBloc &core();
    DialerBloc &dialer();
    ContactBookBloc &contactBook();
    // The call-history tab's state object: a new one each time the tab opens
    // (the one before is closed); closed when its page goes, if still current.
    CallHistoryBloc &openCallHistory();
    void closeCallHistory(const CallHistoryBloc *bloc);
    // Builds the core first; adds the first MessengerLoadEvent.
    MessengerBloc &messenger();
    // Null where the route has no power dialer. Built before the core, which
    // it is given to, and linked both ways with VoIP.
    PowerDialerBloc *powerDialer();

    // Whether a state object exists yet (for tests and the closing order).
    bool hasVoIP() const { return m_voip != nullptr; }
    bool hasCore() const { return m_core != nullptr; }
    bool hasDialer() const { return m_dialer != nullptr; }
    bool hasContactBook() const { return m_contactBook != nullptr; }
    bool hasMessenger() const { return m_messenger != nullptr; }
    bool hasPowerDialer() const { return m_powerDialer != nullptr; }

    // The power dialer's panel and link, once it exists beside the route.
    void setPowerDialer(PowerDialerLink *engineLink, CorePowerDialerLink *coreLink);

    // The contact rows' view of the telephony.
    CallActions &callActions();
    // What the settings screens ask of the signed-in application.
    SettingsCoreLink settingsLink();

    // Closes the built state objects: contact book, messenger list, dial pad,
    // core, power dialer, application settings, VoIP. Safe to call twice.
    QCoro::Task<> close();

    // Closes a scope whose owner goes away now, and deletes it afterwards.
    static void closeLater(std::unique_ptr<CoreScope> scope);
    // Runs the event loop until every scope handed to closeLater() has closed
    // and gone. For the end of the process, where the application's loop has
    // stopped and a close waiting on it (a running query) would never finish.
    static void finishClosing();

private:
    class VoIPLinkAdapter;
    class SettingsLinkAdapter;
    class PowerDialerAdapter;
    class CallActionsAdapter;

    Factories m_factories;
    std::unique_ptr<VoIPLinkAdapter> m_voipLink;
    std::unique_ptr<SettingsLinkAdapter> m_settingsLink;
    std::unique_ptr<PowerDialerAdapter> m_powerDialerLink;
    std::unique_ptr<CallActionsAdapter> m_callActions;
    std::unique_ptr<VoIPBloc> m_voip;
    std::unique_ptr<ApplicationSettingsBloc> m_applicationSettings;
    std::unique_ptr<CoreBloc> m_core;
    std::unique_ptr<DialerBloc> m_dialer;
    std::unique_ptr<ContactBookBloc> m_contactBook;
    std::unique_ptr<CallHistoryBloc> m_callHistory;
    std::unique_ptr<MessengerBloc> m_messenger;
    std::unique_ptr<PowerDialerBloc> m_powerDialer;
    std::unique_ptr<PowerDialerVoip> m_powerDialerVoip;
    bool m_closing = false;
};

} // namespace telvana
