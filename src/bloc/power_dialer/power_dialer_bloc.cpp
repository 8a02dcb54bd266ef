/*
 * Runs an automatic dialling loop as an event-driven state machine. A start event fetches a row,
 * has the call engine dial its number and emits a running state. When the call ends, a one-second
 * countdown leads to the next start, while the outcome is reported separately and the next fetch
 * waits for that report. After a row marked as last, the loop goes idle until new numbers are
 * announced. Server notices reach the state through the stored user's flags. Handlers share the
 * countdown, the row awaiting acknowledgement and the count of reports in flight.
 */
#include "bloc/power_dialer/power_dialer_bloc.h"

#include "bloc/power_dialer/power_dialer_voip.h"
#include "models/settings.h"
#include "models/telephony_data.h"
#include "repositories/power_dialer_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"

#include <stdexcept>

namespace telvana
{

// Begins in a default loaded state rather than a loading one, so a load event can fill in the
// access flags straight away. A null clock is replaced by the system one, which means the
// countdown code can use m_clock without a check.
PowerDialerBloc::PowerDialerBloc(PowerDialerRepository &powerDialer, UserRepository &user,
    TelephonyDataStoreRepository &telephonyData, SettingsRepository &settings, EventsListenerRegistry &events,
    LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet, std::shared_ptr<VoIPClock> clock,
    QObject *parent)
    : Base(PowerDialerLoadedState {}, lifecycle, internet, events, parent)
    , m_powerDialer(powerDialer)
    , m_user(user)
    , m_telephonyData(telephonyData)
    , m_settings(settings)
    , m_clock(clock ? std::move(clock) : std::make_shared<SystemVoIPClock>())
{
    on<PowerDialerLoadEvent>(&PowerDialerBloc::_onPowerDialerLoadEvent);
    on<PowerDialerStartEvent>(&PowerDialerBloc::_onPowerDialerStartEvent);
    on<PowerDialerCallEndedEvent>(&PowerDialerBloc::_onPowerDialerCallEndedEvent);
    on<PowerDialerSendCallStatusEvent>(&PowerDialerBloc::_onPowerDialerSendCallStatusEvent);
    on<PowerDialerSetPauseEvent>(&PowerDialerBloc::_onPowerDialerSetPauseEvent);
    on<PowerDialerSetTimerValueEvent>(&PowerDialerBloc::_onPowerDialerSetTimerValueEvent);
    on<PowerDialerSetTimeForTimerEvent>(&PowerDialerBloc::_onPowerDialerSetTimeForTimerEvent);
    on<PowerDialerHasNewNumbersEvent>(&PowerDialerBloc::_onPowerDialerHasNewNumbersEvent);
    on<PowerDialerStaffWasAddedToPowerDialerEvent>(&PowerDialerBloc::_onPowerDialerStaffWasAddedToPowerDialerEvent);
}

PowerDialerBloc::~PowerDialerBloc()
{
    // Timer callbacks hold only a weak reference to this flag and test it before touching the
    // object, so dropping it first turns a late callback into a no-op.
    m_alive.reset();
    cancelCountdown();
}

// ---- asked and told by the call engine ----

bool PowerDialerBloc::isPowerDialerStarted() const
{
    // Loading counts as started because a start in progress is fetching a row and about to dial.
    // isLoadedAndRunning() is stricter and answers false during that time.
    if (std::holds_alternative<PowerDialerLoadingState>(state()))
        return true;
    return isLoadedAndRunning();
}

bool PowerDialerBloc::isLoaded() const
{
    return loaded() != nullptr;
}

bool PowerDialerBloc::isLoadedAndRunning() const
{
    // All four flags must agree: a dialer that is started but paused, as after a start with the
    // engine full, is not running.
    const auto *l = loaded();
    return l && l->hasAccessToPowerDialer && l->campaignsHasNumbersForPowerDialer && l->isStarted && !l->isPaused;
}

bool PowerDialerBloc::isCurrentRowLast() const
{
    const auto *l = loaded();
    return l && l->powerDialerData && l->powerDialerData->isLastNumber;
}

void PowerDialerBloc::setPause(bool paused)
{
    // Resuming is a Start: the engine only ever pauses.
    if (paused)
        add(PowerDialerSetPauseEvent {});
}

void PowerDialerBloc::callEnded()
{
    // The engine pointer travels inside the event and on through the countdown to the next start.
    // Handlers fall back to the current m_voip when the event carries null.
    add(PowerDialerCallEndedEvent { m_voip });
}

void PowerDialerBloc::start()
{
    add(PowerDialerStartEvent { m_voip });
}

void PowerDialerBloc::sendCallStatus(bool ok)
{
    add(PowerDialerSendCallStatusEvent {
        ok ? PowerDialerCallCompletionStatus::ok : PowerDialerCallCompletionStatus::fail });
}

QCoro::Task<> PowerDialerBloc::close()
{
    // The countdown stops before the base closes, so no tick adds events while closing is under
    // way. onCountdownTick() also checks isClosed().
    cancelCountdown();
    co_await Base::close();
}

// ---- server events and connectivity ----

bool PowerDialerBloc::isOwnSipName(const QString &sipName) const
{
    // Server notices name an employee by SIP name, and the three callbacks below drop those meant
    // for someone else. With no stored user the answer is false, so the notice is ignored.
    const std::optional<User> user = m_user.getUser();
    return user && user->qorSip == sipName;
}

// Reads the stored user, changes the given flags and writes the whole user back. An empty optional
// leaves its flag as it was. Returns false, with nothing written, when no user is stored.
bool PowerDialerBloc::storeUserFlags(std::optional<bool> hasAccess, std::optional<bool> hasNumbers)
{
    std::optional<User> user = m_user.getUser();
    if (!user)
        return false;
    if (hasAccess)
        user->hasAccessToPowerDialer = *hasAccess;
    if (hasNumbers)
        user->campaignsHasNumbersForPowerDialer = *hasNumbers;
    m_user.setUser(*user);
    return true;
}

void PowerDialerBloc::onStaffWasAddedToPowerDialer(const QString &sipName)
{
    log.d(this, QStringLiteral("onStaffWasAddedToPowerDialer: ") + sipName);
    if (!isOwnSipName(sipName))
        return;
    // Only access is stored here; the handler of the event added next also sets the numbers flag
    // and emits a fresh idle state.
    storeUserFlags(true, std::nullopt);
    add(PowerDialerStaffWasAddedToPowerDialerEvent {});
}

void PowerDialerBloc::onStaffWasRemovedFromPowerDialer(const QString &sipName)
{
    log.d(this, QStringLiteral("onStaffWasRemovedFromPowerDialer: ") + sipName);
    if (!isOwnSipName(sipName))
        return;
    // The flag has to be stored before the load event is added, since that handler takes its
    // values from the stored user.
    storeUserFlags(false, std::nullopt);
    add(PowerDialerLoadEvent {});
}

void PowerDialerBloc::onPowerDialerHasNewNumbers(const QString &sipName)
{
    log.d(this, QStringLiteral("onPowerDialerHasNewNumbers: ") + sipName);
    if (!isOwnSipName(sipName))
        return;
    storeUserFlags(std::nullopt, true);
    add(PowerDialerHasNewNumbersEvent { true });
}

void PowerDialerBloc::onInternetOnline()
{
    Base::onInternetOnline();
    // The load handler refreshes the flags from the stored user and makes no server request
    // itself.
    add(PowerDialerLoadEvent {});
}

// ---- the countdown ----

void PowerDialerBloc::cancelCountdown()
{
    // The new generation makes onCountdownTick() refuse callbacks armed under the old one, even
    // one delivered after the timer was stopped. Calling this with no countdown running is
    // harmless.
    ++m_countdownGeneration;
    if (m_countdown)
        m_countdown->stop();
    m_countdown.reset();
}

// Replaces any running countdown. The engine pointer is kept raw until the countdown finishes, so
// the engine has to stay valid that long.
void PowerDialerBloc::startCountdown(int seconds, PowerDialerVoip *voip)
{
    cancelCountdown();
    m_countdown = m_clock->makeTimer();
    m_countdownTotal = seconds;
    m_countdownTicks = 0;
    // Read after cancelCountdown() has raised the number; a value taken earlier would make each
    // tick of this countdown look stale.
    const quint64 generation = m_countdownGeneration;
    std::weak_ptr<bool> alive = m_alive;
    m_countdown->start(1000, [this, alive, generation, voip] {
        if (!alive.expired())
            onCountdownTick(generation, voip);
    });
}

void PowerDialerBloc::onCountdownTick(quint64 generation, PowerDialerVoip *voip)
{
    if (generation != m_countdownGeneration || !m_countdown || isClosed())
        return;
    ++m_countdownTicks;
    add(PowerDialerSetTimeForTimerEvent { m_countdownTotal - m_countdownTicks });
    // With a total of 3 the ticks report 2, 1 and 0 seconds left, and the third one also switches
    // the timer display off and starts the next call.
    if (m_countdownTicks >= m_countdownTotal) {
        cancelCountdown();
        add(PowerDialerSetTimerValueEvent { false });
        add(PowerDialerStartEvent { voip });
        return;
    }
    // Each tick arms the next one on the same timer and under the same generation, so one cancel
    // ends the whole chain.
    std::weak_ptr<bool> alive = m_alive;
    m_countdown->start(1000, [this, alive, generation, voip] {
        if (!alive.expired())
            onCountdownTick(generation, voip);
    });
}

// ---- handlers ----

QCoro::Task<> PowerDialerBloc::_onPowerDialerLoadEvent(PowerDialerLoadEvent, Emitter emitter)
{
    // Copies the two flags from the stored user into the current state. Without a user, or while
    // the state is not a loaded one, the state stays as it is.
    log.d(this, QStringLiteral("_onPowerDialerLoadEvent"));
    const std::optional<User> user = m_user.getUser();
    const auto *l = loaded();
    if (!user || !l)
        co_return;
    PowerDialerLoadedState::Change change;
    change.campaignsHasNumbersForPowerDialer = user->campaignsHasNumbersForPowerDialer;
    change.hasAccessToPowerDialer = user->hasAccessToPowerDialer;
    emitter(l->copyWith(change));
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerStartEvent(PowerDialerStartEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onPowerDialerStartEvent"));
    PowerDialerVoip *voip = event.voip ? event.voip : m_voip;
    // Read before the loading state is emitted below, because the answer comes from the row held
    // by the loaded state.
    const bool wasLastRow = isCurrentRowLast();
    if (voip)
        voip->endSpyCall();
    if (wasLastRow) {
        log.d(this, QStringLiteral("_onPowerDialerStartEvent: the current row was the last one"));
        // After the last row nothing is fetched. This event clears the numbers flag and returns
        // the dialer to idle.
        add(PowerDialerHasNewNumbersEvent { false });
        co_return;
    }
    emitter(PowerDialerLoadingState {});
    cancelCountdown();
    // The next row is requested only after the outcomes of earlier calls have been dealt with. The
    // count is tested again after each wake-up, as another report may have begun meanwhile.
    while (m_acks->inFlight > 0) {
        log.d(this, QStringLiteral("_onPowerDialerStartEvent: waiting for the acknowledgement of the last call"));
        co_await qCoro(m_acks.get(), &PowerDialerAckTracker::idle);
    }
    // The wait may have outlasted this handler's right to emit, so that is checked again here and
    // after the fetch, before anything is stored or dialled.
    if (emitter.isDone())
        co_return;
    try {
        const PowerDialer row = co_await m_powerDialer.getPowerDialerData();
        if (emitter.isDone())
            co_return;
        // A row without a name writes no telephony data, so whatever is stored for that number
        // stays.
        if (!row.fio.isEmpty())
            m_telephonyData.setTelephonyData(row.phoneNumber,
                TelephonyData { QString(), QString(), row.phoneNumber, row.fio, std::nullopt, std::nullopt });
        // With the engine full nothing is dialled: the dialer stays paused on
        // this row and the employee is told why, rather than reading
        // "started" with no call placed.
        const bool engineFull = voip && voip->disableOutgoingCall();
        if (!voip)
            log.e(this, QStringLiteral("_onPowerDialerStartEvent: no call engine to dial through"));
        else if (engineFull)
            log.w(this, QStringLiteral("_onPowerDialerStartEvent: the call engine holds its maximum of calls"));
        PowerDialerLoadedState next;
        // If a loaded state is current again after the waits, its other values are kept. Otherwise
        // the state is built anew with the flags of the stored user, and a missing user leads to
        // the error state through the catch below.
        if (const auto *current = loaded()) {
            PowerDialerLoadedState::Change change;
            change.isStarted = true;
            change.isPaused = false;
            change.isTimer = false;
            change.powerDialerData = row;
            next = current->copyWith(change);
        } else {
            const std::optional<User> user = m_user.getUser();
            if (!user)
                throw std::runtime_error("no stored user");
            next.isPaused = false;
            next.isTimer = false;
            next.timeToCall = 0;
            next.isStarted = true;
            next.campaignsHasNumbersForPowerDialer = user->campaignsHasNumbersForPowerDialer;
            next.hasAccessToPowerDialer = user->hasAccessToPowerDialer;
            next.powerDialerData = row;
        }
        if (voip && !engineFull) {
            // Remembered before dialling, so an outcome reported as early as during
            // callTheNumber() already finds its row. A row that is not dialled is not remembered
            // and gets no acknowledgement.
            m_rowAwaitingAck = row;
            voip->callTheNumber(row.phoneNumber);
        } else {
            // Reached with a full engine and also with no engine at all, but only the full engine
            // produces a notice for the employee.
            next.isPaused = true;
        }
        emitter(next);
        if (voip && engineFull)
            emitter.presentation(PowerDialerPresentationEvent { PowerDialerNotice::tooManyCalls });
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_onPowerDialerStartEvent"), error);
        cancelCountdown();
        emitter(PowerDialerErrorState {});
    }
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerCallEndedEvent(PowerDialerCallEndedEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onPowerDialerCallEndedEvent"));
    PowerDialerVoip *voip = event.voip ? event.voip : m_voip;
    try {
        const auto *l = loaded();
        // A call ending outside the loaded state is treated as an error: the catch below logs it
        // and emits the error state.
        if (!l)
            throw std::runtime_error("the state is not loaded");
        const std::optional<PowerDialer> row = l->powerDialerData;
        // A missing row counts as not being the last, so the countdown runs then too.
        if (!row || !row->isLastNumber) {
            add(PowerDialerSetTimerValueEvent { true });
            const auto &settings = m_settings.getSettings().powerDialerSettings;
            // The default applies only when there are no power dialer settings. Text that is
            // present but not a whole number, including empty text, throws instead of falling back
            // to it.
            const QString text = settings ? settings->timeoutBetweenCalls : QString::number(defaultTimeoutBetweenCalls);
            bool ok = false;
            const int seconds = text.toInt(&ok);
            if (!ok)
                throw std::runtime_error("timeoutBetweenCalls is not a number: " + text.toStdString());
            add(PowerDialerSetTimeForTimerEvent { seconds });
            startCountdown(seconds, voip);
        } else {
            add(PowerDialerHasNewNumbersEvent { false });
        }
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_onPowerDialerCallEndedEvent"), error);
        emitter(PowerDialerErrorState {});
    }
    co_return;
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerSendCallStatusEvent(PowerDialerSendCallStatusEvent event, Emitter)
{
    log.d(this, QStringLiteral("_onPowerDialerSendCallStatusEvent"));
    // The row is the one of the call placed last, not the current state's:
    // the state may already have moved on (the last row's end makes the
    // dialer idle before the outcome arrives), and a second telling of one
    // call's end finds nothing left to acknowledge.
    if (!m_rowAwaitingAck) {
        log.d(this, QStringLiteral("_onPowerDialerSendCallStatusEvent: no placed call awaits its acknowledgement"));
        co_return;
    }
    const PowerDialer row = *m_rowAwaitingAck;
    m_rowAwaitingAck.reset();
    const QString id = QString::number(row.id);
    // Raised before the first suspension, so a start handled while the request is out sees it and
    // waits.
    ++m_acks->inFlight;
    // Only a refusal is repeated, and only once: false then true makes two requests, while an
    // exception ends the loop after the request that threw.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool taken = false;
        try {
            taken = co_await m_powerDialer.updateCallCompletionStatus(row.id, event.status);
        } catch (const std::exception &error) {
            log.e(this, QStringLiteral("_onPowerDialerSendCallStatusEvent: Failed to update call completion status"),
                error);
            break;
        }
        if (taken) {
            log.d(this,
                QStringLiteral("_onPowerDialerSendCallStatusEvent: Call completion status updated successfully "
                               "for campaign row: ")
                    + id);
            break;
        }
        log.w(this,
            QStringLiteral("_onPowerDialerSendCallStatusEvent: the service did not take the call completion "
                           "status for campaign row: ")
                + id + (attempt == 0 ? QStringLiteral(", sending it once more") : QString()));
    }
    // Acceptance, a caught exception and a second refusal all arrive here, which balances the
    // increment above; a start may be waiting on it.
    m_acks->done();
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerSetPauseEvent(PowerDialerSetPauseEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_onPowerDialerSetPauseEvent"));
    try {
        if (loaded()) {
            // Has to be tested before cancelCountdown() below, which clears m_countdown. The timer
            // display is switched off only if a countdown was really running.
            if (m_countdown)
                add(PowerDialerSetTimerValueEvent { false });
            PowerDialerLoadedState::Change change;
            change.isPaused = true;
            emitter(loaded()->copyWith(change));
        }
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_onPowerDialerSetPauseEvent"), error);
        emitter(PowerDialerErrorState {});
    }
    // Runs whatever the state, so a pause also stops the automatic start when no paused state
    // could be emitted.
    cancelCountdown();
    co_return;
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerSetTimerValueEvent(PowerDialerSetTimerValueEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onPowerDialerSetTimerValueEvent"));
    // Outside the loaded state the event has no effect, so a late timer event cannot replace a
    // loading or error state. The same holds for the seconds event below.
    if (const auto *l = loaded()) {
        PowerDialerLoadedState::Change change;
        change.isTimer = event.isTimer;
        emitter(l->copyWith(change));
    }
    co_return;
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerSetTimeForTimerEvent(
    PowerDialerSetTimeForTimerEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onPowerDialerSetTimeForTimerEvent"));
    if (const auto *l = loaded()) {
        PowerDialerLoadedState::Change change;
        change.timeToCall = event.seconds;
        emitter(l->copyWith(change));
    }
    co_return;
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerHasNewNumbersEvent(PowerDialerHasNewNumbersEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onPowerDialerHasNewNumbersEvent"));
    // Handles both directions: true when the server announces numbers, false when the last row is
    // used up. Either way the employee is stored as having access.
    if (!storeUserFlags(true, event.hasNumbers)) {
        log.e(this, QStringLiteral("_onPowerDialerHasNewNumbersEvent"), "no stored user");
        emitter(PowerDialerErrorState {});
        co_return;
    }
    // Built from defaults rather than copied, so the previous row and the started, paused and
    // timer values are not carried over.
    PowerDialerLoadedState next;
    next.campaignsHasNumbersForPowerDialer = event.hasNumbers;
    next.hasAccessToPowerDialer = true;
    emitter(next);
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerStaffWasAddedToPowerDialerEvent(
    PowerDialerStaffWasAddedToPowerDialerEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_onPowerDialerStaffWasAddedToPowerDialerEvent"));
    // Being added is taken to mean that there are numbers to call as well, so both flags are
    // stored as true and the new state shows the same.
    if (!storeUserFlags(true, true)) {
        log.e(this, QStringLiteral("_onPowerDialerStaffWasAddedToPowerDialerEvent"), "no stored user");
        emitter(PowerDialerErrorState {});
        co_return;
    }
    PowerDialerLoadedState next;
    next.campaignsHasNumbersForPowerDialer = true;
    next.hasAccessToPowerDialer = true;
    emitter(next);
}

} // namespace telvana
