/*
 * Builds, links and closes the state objects behind the signed-in route. An accessor makes its
 * object on first use, after reading the ones it depends on: messenger() reads core(), which reads
 * voip(), applicationSettings() and powerDialer(). The objects reach one another through small
 * adapters that hold the scope and look up its members at the time of the call, so an adapter can
 * exist before its target and finds nothing once close() has taken the target out. close() has to
 * complete before the scope is destroyed; closeLater() sees to that for an owner that cannot wait,
 * and finishClosing() waits for whatever is still pending.
 */
#include "shell/core_scope.h"

#include "app/app_internet_connection_checker.h"
#include "app/app_lifecycle.h"
#include "app/app_logs.h"
#include "bloc/call_history/call_history_bloc.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/core/core_bloc.h"
#include "bloc/dialer/dialer_bloc.h"
#include "bloc/messenger/messenger_bloc.h"
#include "bloc/power_dialer/power_dialer_bloc.h"
#include "bloc/power_dialer/power_dialer_voip.h"
#include "bloc/settings/settings_application/application_settings_bloc.h"
#include "bloc/voip/voip_bloc.h"
#include "repositories/events_repository.h"
#include "repositories/repository_registry.h"

#include <QEventLoop>
#include <QPointer>

namespace telvana
{

namespace
{
const LogTag tag(QStringLiteral("CoreScope"));

// The scopes handed to closeLater() that have not finished closing, and the
// loop finishClosing() runs until they have.
int closingScopes = 0;
// Null except while finishClosing() runs. It points at a loop on that function's stack, so it has
// to be cleared before the function returns.
QEventLoop *closingLoop = nullptr;
} // namespace

// The core state object's view of the VoIP state object.
class CoreScope::VoIPLinkAdapter : public CoreVoIPLink
{
public:
    explicit VoIPLinkAdapter(CoreScope &scope)
        : m_scope(scope)
    {
    }

    // Counts as closed before VoIP is built, and again from the moment close() moves it out of the
    // scope, even while its own close is still running.
    bool isClosed() const override { return !m_scope.m_voip || m_scope.m_voip->isClosed(); }
    QList<Call> callingCalls() const override
    {
        // Only the ringing and dialling calls: with a conversation up and a
        // second call ringing, the hotkeys answer or decline the second one.
        QList<Call> out;
        if (!m_scope.m_voip)
            return out;
        for (const auto &entry : m_scope.m_voip->state().callingCalls->entries())
            out.append(toCall(entry.first, *entry.second));
        return out;
    }
    bool hasLiveCalls() const override { return m_scope.m_voip && !m_scope.m_voip->state().calls->isEmpty(); }
    std::optional<Call> activeCall() const override
    {
        if (!m_scope.m_voip || !m_scope.m_voip->state().activeCall)
            return std::nullopt;
        const ExtendedCall &call = *m_scope.m_voip->state().activeCall;
        return toCall(call.id, call);
    }
    void acceptCall(const QString &id) override { add(AcceptCallControlVoIPEvent { id, true }); }
    void declineCall(const QString &id) override { add(DeclineCallControlVoIPEvent { id }); }
    void endCall(const QString &id) override { add(EndCallControlVoIPEvent { id, false }); }
    void endAllCalls() override { add(EndAllCallsVoIPEvent {}); }
    void reconnect() override { add(ReconnectVoIPEvent {}); }
    void deliverCallerData(
        const QString &number, const QString &clientId, const QString &from, const QString &to) override
    {
        add(SetClientDataFromTelephonyEvent { number, clientId, from, to });
    }
    void deliverTransferResult(const QString &number, const QString &to, const QString &externalFrom,
        const std::optional<QString> &clientId) override
    {
        add(SetActiveCallNumberAfterTransferEvent { number, to, externalFrom, clientId });
    }
    void deliverClientName(const QString &number, const QString &name) override
    {
        add(SetClientNameToCallVoIPEvent { number, name });
    }
    void deliverCrmData(const QString &number, const CRMCallData &data) override
    {
        add(SetCrmDataToCallVoIPEvent { number, data });
    }

private:
    static Call toCall(const QString &id, const ExtendedCall &call)
    {
        // Cuts the engine's call down to the four fields the core works with. The id is passed
        // separately because the map of ringing calls is keyed by it.
        return Call { id, call.number, call.extendedType, call.extendedStatus };
    }
    void add(VoIPEvent event)
    {
        // Drops the event when there is no VoIP object. Going through voip() instead would build a
        // new one while the scope is closing.
        if (m_scope.m_voip)
            m_scope.m_voip->add(std::move(event));
    }
    CoreScope &m_scope;
};

// The core state object's view of the application-settings state object.
class CoreScope::SettingsLinkAdapter : public CoreApplicationSettingsLink
{
public:
    explicit SettingsLinkAdapter(CoreScope &scope)
        : m_scope(scope)
    {
    }
    void updateAppSize(int width, int height) override
    {
        if (m_scope.m_applicationSettings)
            m_scope.m_applicationSettings->add(ApplicationSettingsUpdateAppSizeEvent { double(width), double(height) });
    }

private:
    CoreScope &m_scope;
};

// Forwards to the power dialer once it exists; does nothing before.
class CoreScope::PowerDialerAdapter : public CorePowerDialerLink
{
public:
    explicit PowerDialerAdapter(CoreScope &scope)
        : m_scope(scope)
    {
    }
    void load() override
    {
        // A link set through setPowerDialer() wins over the scope's own dialer. Without one, the
        // load goes to the built dialer as an event, unless that is already closed.
        if (target)
            target->load();
        else if (m_scope.m_powerDialer && !m_scope.m_powerDialer->isClosed())
            m_scope.m_powerDialer->add(PowerDialerLoadEvent {});
    }
    CorePowerDialerLink *target = nullptr;

private:
    CoreScope &m_scope;
};

// The contact rows' view of the VoIP state object.
class CoreScope::CallActionsAdapter : public CallActions
{
public:
    explicit CallActionsAdapter(CoreScope &scope)
        : m_scope(scope)
    {
    }
    int liveCallCount() const override { return m_scope.m_voip ? m_scope.m_voip->state().calls->size() : 0; }
    bool activeCallInProgress() const override
    {
        if (!m_scope.m_voip)
            return false;
        const ExtendedCallPtr &active = m_scope.m_voip->state().activeCall;
        return active && active->extendedStatus == ExtendedCallStatuses::progress;
    }
    void callTheNumber(const QString &number, const QString &clientId) override
    {
        // Dialling goes through voip(), which builds the object if needed, while the two queries
        // above only look at what exists and answer 0 or false.
        m_scope.voip().add(CallTheNumberVoipEvent { number, clientId, ExtendedCallTypes::outgoing });
    }
    void callClient(const Client &client, const QString &number) override
    {
        m_scope.voip().add(CallClientVoipEvent { client, ExtendedCallTypes::outgoing, number });
    }
    void blindTransfer(const QString &number) override
    {
        // The active call goes to the number; the engine reports the outcome.
        if (!m_scope.m_closing)
            m_scope.voip().add(BlindTransferVoipEvent { number });
    }

private:
    CoreScope &m_scope;
};

// Delegates to the other constructor with empty factories, so the adapters exist first, and then
// fills the factories in. Most of them capture the bare registry pointer. It stays valid because
// the contact book's factory holds the shared one, and m_factories, declared first, is destroyed
// after the state objects.
CoreScope::CoreScope(std::shared_ptr<RepositoryRegistry> registry, HotkeyService *hotkeys, QObject *parent,
    std::shared_ptr<CoreClock> clock)
    : CoreScope(Factories {}, parent)
{
    RepositoryRegistry *reg = registry.get();
    m_factories.voip = [reg] { return VoIPBloc::fromRegistry(*reg); };
    m_factories.applicationSettings = [reg] { return createBloc<ApplicationSettingsBloc>(reg->settingsRepository()); };
    m_factories.core = [reg, hotkeys, clock](CoreLinks links) {
        CorePlatform platform = CorePlatform::desktop(reg->authenticationRepository(), reg->userRepository(), hotkeys);
        // With no clock given, the one the desktop platform set up is kept.
        if (clock)
            platform.clock = clock;
        return createBloc<CoreBloc>(CoreRepositories::from(*reg), links, std::move(platform));
    };
    m_factories.contactBook = [registry] {
        // These shared pointers point at a repository but share ownership of the registry, so the
        // contact book keeps the whole registry alive for as long as it holds any of them.
        return createBloc<ContactBookBloc>(std::shared_ptr<UserRepository>(registry, &registry->userRepository()),
            std::shared_ptr<ContactBookRepository>(registry, &registry->contactBookRepository()),
            std::shared_ptr<TelephonyDataStoreRepository>(registry, &registry->telephonyDataStoreRepository()));
    };
    // Opening the call history also builds VoIP and the contact book if they do not exist yet,
    // since both accessors run here.
    m_factories.callHistory = [this, reg] {
        return createBloc<CallHistoryBloc>(reg->callHistoryRepository(), reg->userRepository(),
            reg->telephonyDataStoreRepository(), voip(), contactBook());
    };
    m_factories.messenger = [reg](CoreBloc &core) {
        return createBloc<MessengerBloc>(reg->userRepository(), reg->messengerAPIRepository(), reg->mediaRepository(),
            reg->eventsRepository(), core);
    };
    m_factories.powerDialer = [reg] {
        return createBloc<PowerDialerBloc>(reg->powerDialerRepository(), reg->userRepository(),
            reg->telephonyDataStoreRepository(), reg->settingsRepository(), reg->eventsRepository(), appLifecycle(),
            appInternetChecker());
    };
}

CoreScope::CoreScope(Factories factories, QObject *parent)
    : QObject(parent)
    , m_factories(std::move(factories))
    , m_voipLink(std::make_unique<VoIPLinkAdapter>(*this))
    , m_settingsLink(std::make_unique<SettingsLinkAdapter>(*this))
    , m_powerDialerLink(std::make_unique<PowerDialerAdapter>(*this))
    , m_callActions(std::make_unique<CallActionsAdapter>(*this))
{
}

CoreScope::~CoreScope()
{
    // close() empties these members as it goes, so one that is still set means close() was not
    // called or has not got that far. This only logs; the members are then destroyed without
    // having been closed.
    if (m_voip || m_core || m_dialer || m_contactBook || m_applicationSettings || m_callHistory || m_messenger
        || m_powerDialer)
        log.e(tag, QStringLiteral("destructor: destroyed before close() completed"));
}

VoIPBloc &CoreScope::voip()
{
    if (!m_voip) {
        log.d(tag, QStringLiteral("voip: build"));
        m_voip = m_factories.voip();
    }
    return *m_voip;
}

ApplicationSettingsBloc &CoreScope::applicationSettings()
{
    if (!m_applicationSettings) {
        log.d(tag, QStringLiteral("applicationSettings: build"));
        m_applicationSettings = m_factories.applicationSettings();
    }
    return *m_applicationSettings;
}

CoreBloc &CoreScope::core()
{
    if (!m_core) {
        // The links given to the core never build their targets: they drop events for an object
        // that is missing. So all three are built before the core can send anything. powerDialer()
        // may return null here, and its link then does nothing.
        voip();
        applicationSettings();
        powerDialer();
        log.d(tag, QStringLiteral("core: build"));
        m_core = m_factories.core(CoreLinks { *m_voipLink, *m_settingsLink, *m_powerDialerLink });
        m_core->add(ApplyAppSettingsEvent {});
    }
    return *m_core;
}

DialerBloc &CoreScope::dialer()
{
    if (!m_dialer)
        m_dialer = createBloc<DialerBloc>();
    return *m_dialer;
}

ContactBookBloc &CoreScope::contactBook()
{
    if (!m_contactBook) {
        log.d(tag, QStringLiteral("contactBook: build"));
        m_contactBook = m_factories.contactBook();
        // A deleted client stops naming the live calls too.
        m_contactBook->setForgetClient([this](qint64 contactId) { voip().add(ForgetClientVoIPEvent { contactId }); });
        m_contactBook->add(ContactBookLoadEvent {});
    }
    return *m_contactBook;
}

CallHistoryBloc &CoreScope::openCallHistory()
{
    log.d(tag, QStringLiteral("openCallHistory: build"));
    // The earlier history is handed over for closing before its successor is made. On the first
    // opening the pointer is empty.
    closeAndDestroy(std::move(m_callHistory));
    m_callHistory = m_factories.callHistory();
    return *m_callHistory;
}

// Compares addresses so that a late page cannot close its successor's history. If the tab opened A
// and then B, a call with A no longer matches the member and B stays open.
void CoreScope::closeCallHistory(const CallHistoryBloc *bloc)
{
    if (bloc && m_callHistory.get() == bloc)
        closeAndDestroy(std::move(m_callHistory));
}

MessengerBloc &CoreScope::messenger()
{
    if (!m_messenger) {
        CoreBloc &coreBloc = core();
        log.d(tag, QStringLiteral("messenger: build"));
        m_messenger = m_factories.messenger(coreBloc);
        m_messenger->add(MessengerLoadEvent {});
    }
    return *m_messenger;
}

PowerDialerBloc *CoreScope::powerDialer()
{
    // The check on m_closing keeps a late read from building a second dialer after close() has
    // taken the first one out; such a read gets null.
    if (!m_powerDialer && m_factories.powerDialer && !m_closing) {
        VoIPBloc &voipBloc = voip();
        log.d(tag, QStringLiteral("powerDialer: build"));
        m_powerDialer = m_factories.powerDialer();
        // Each is told of the other: the call engine asks the dialer and
        // reports its calls' ends, the dialer dials through the engine.
        m_powerDialerVoip = std::make_unique<VoIPBlocDialerAdapter>(voipBloc);
        // The dialer gets a bare pointer to the adapter, which the scope owns. The adapter
        // therefore has to outlive the dialer, and close() resets them in that order.
        m_powerDialer->setVoip(m_powerDialerVoip.get());
        voipBloc.setPowerDialer(m_powerDialer.get());
    }
    return m_powerDialer.get();
}

// Neither link is owned here. A null coreLink sends loads back to the scope's own dialer. The
// engine link is passed on but not stored, so VoIP has to be built before this call for it to
// arrive.
void CoreScope::setPowerDialer(PowerDialerLink *engineLink, CorePowerDialerLink *coreLink)
{
    m_powerDialerLink->target = coreLink;
    if (m_voip)
        m_voip->setPowerDialer(engineLink);
}

CallActions &CoreScope::callActions()
{
    return *m_callActions;
}

static SettingsAudioDevices settingsAudioDevicesOf(const CoreState &state)
{
    return { state.listAudioInputDevices, state.listAudioOutputDevices, state.selectedAudioInput,
        state.selectedAudioOutput };
}

SettingsCoreLink CoreScope::settingsLink()
{
    // The settings screens may keep these functions longer than the scope lives, hence the guarded
    // pointer. The check on m_closing matters as well: core() and voip() build on demand, and
    // would make a new object after close() had moved the old one out.
    QPointer<CoreScope> self(this);
    SettingsCoreLink link;
    link.saveSettingsToCloud = [self](bool showSuccessMessage) {
        if (self && !self->m_closing)
            self->core().add(CoreSaveSettingsToCloudEvent { showSuccessMessage });
    };
    link.applyAppSettings = [self] {
        if (self && !self->m_closing)
            self->core().add(ApplyAppSettingsEvent {});
    };
    link.checkVersion = [self] {
        if (self && !self->m_closing)
            self->core().add(CheckVersionEvent {});
    };
    link.reconnectVoIP = [self] {
        if (self && !self->m_closing)
            self->voip().add(ReconnectVoIPEvent {});
    };
    link.audioDevices = [self] {
        if (!self || self->m_closing)
            return SettingsAudioDevices {};
        return settingsAudioDevicesOf(self->core().state());
    };
    // Nothing here compares the devices with the previous ones, so onDevices can be called with
    // unchanged lists when some other part of the core's state changed.
    link.watchAudioDevices = [self](QObject *context, std::function<void(const SettingsAudioDevices &)> onDevices) {
        if (!self || self->m_closing || !context)
            return;
        self->core().subscribe(
            context, [onDevices](const CoreState &state) { onDevices(settingsAudioDevicesOf(state)); });
    };
    link.selectAudioInput = [self](const AudioDevice &device) {
        if (self && !self->m_closing)
            self->core().add(CoreUpdateAudioInputEvent { device });
    };
    link.selectAudioOutput = [self](const AudioDevice &device) {
        if (self && !self->m_closing)
            self->core().add(CoreUpdateAudioOutputEvent { device });
    };
    return link;
}

QCoro::Task<> CoreScope::close()
{
    m_closing = true;
    log.d(tag, QStringLiteral("close"));
    // Newest first: the screens' objects, then the core, then what the core talks to.
    if (auto bloc = std::move(m_callHistory))
        co_await bloc->close();
    // Each step empties its member before waiting, so a second close() finds nothing to do and the
    // adapters see null. The local pointer lives only as long as its if statement, so one object
    // is closed and destroyed before the next step starts.
    if (auto bloc = std::move(m_contactBook))
        co_await bloc->close();
    if (auto bloc = std::move(m_messenger))
        co_await bloc->close();
    if (auto bloc = std::move(m_dialer))
        co_await bloc->close();
    if (auto bloc = std::move(m_core))
        co_await bloc->close();
    if (auto bloc = std::move(m_powerDialer)) {
        // The call engine no longer asks a dialer that is going.
        if (m_voip)
            m_voip->setPowerDialer(nullptr);
        co_await bloc->close();
        // The dialer goes before its adapter because it holds a bare pointer to it, and both go
        // before VoIP, to which the adapter refers.
        bloc.reset();
        m_powerDialerVoip.reset();
    }
    // Settings and VoIP come after the core, whose links reach them until it has closed.
    if (auto bloc = std::move(m_applicationSettings))
        co_await bloc->close();
    if (auto bloc = std::move(m_voip))
        co_await bloc->close();
}

void CoreScope::closeLater(std::unique_ptr<CoreScope> scope)
{
    if (!scope)
        return;
    // Counted before the coroutine starts, because a scope with nothing built may finish without
    // suspending. Counting afterwards would take the number from 0 to -1 and miss the zero that
    // ends the loop.
    ++closingScopes;
    // The scope is a parameter, not a capture: parameters are kept in the coroutine's frame, while
    // the lambda object and its captures are gone at the end of this statement.
    [](std::unique_ptr<CoreScope> owned) -> QCoro::Task<> {
        co_await owned->close();
        // Deleted before the count drops, so a count of zero means the scopes are gone and not
        // merely closed.
        owned.reset();
        if (--closingScopes == 0 && closingLoop)
            closingLoop->quit();
    }(std::move(scope));
}

void CoreScope::finishClosing()
{
    // Returns at once when nothing is pending, and also when called again from inside the running
    // loop. With two scopes pending, the first to finish lowers the count to 1 and the loop goes
    // on until the second makes it 0.
    if (closingScopes == 0 || closingLoop)
        return;
    log.d(tag, QStringLiteral("finishClosing: ") + QString::number(closingScopes));
    QEventLoop loop;
    closingLoop = &loop;
    loop.exec();
    closingLoop = nullptr;
}

} // namespace telvana
