/*
 * Turns server events from a registry into virtual calls on the state object. init() leads to
 * addListeners(), which registers the life cycle and connectivity records first and then one
 * record of lambdas for the server events. From then on a callback in that record runs the
 * matching method of the most derived class. close() takes the record out through
 * removeListeners(), and the destructor does so when close() never ran. The registry is held by
 * reference, so it must outlive the object.
 */
#pragma once

#include "bloc/abstract_internet_bloc.h"
#include "models/events_listener.h"

namespace telvana
{

// A state object that also hears the server events: override the callbacks of
// the kinds it cares about; the base ignores every kind. The events repository
// is given to the constructor, so it is in place before init() registers the
// listener.
template <class Event, class State, class Presentation = NoPresentationEvent>
class AbstractEventsBloc : public AbstractInternetBloc<Event, State, Presentation>
{
    using Base = AbstractInternetBloc<Event, State, Presentation>;

public:
    // Nothing is registered here: a virtual call made during construction would not reach the
    // overrides of the derived class.
    AbstractEventsBloc(State initial, LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet,
        EventsListenerRegistry &eventsRepository, QObject *parent = nullptr)
        : Base(std::move(initial), lifecycle, internet, parent)
        , m_eventsRepository(eventsRepository)
    {
    }
    ~AbstractEventsBloc() override
    {
        // After a normal close() the flag is false and nothing is left to do. Without a close()
        // the record would still hold lambdas with a dangling this. Only this level's record is
        // handled; the base destructors remove their own.
        if (m_eventsRegistered)
            m_eventsRepository.removeListener(m_eventsListener);
    }

protected:
    EventsListenerRegistry &eventsRepository() const { return m_eventsRepository; }

    void addListeners() override
    {
        Base::addListeners();
        // Built once and kept, so that removeListener() later receives the same pointer that
        // addListener() got.
        if (!m_eventsListener)
            m_eventsListener = std::make_shared<const EventsListener>(buildEventsListener());
        m_eventsRepository.addListener(m_eventsListener);
        // Set last, so the destructor does not try to remove a record whose registration threw.
        m_eventsRegistered = true;
    }

    void removeListeners() override
    {
        // The base goes first here too, so the levels are removed in the order they were added,
        // not in reverse.
        Base::removeListeners();
        if (m_eventsListener)
            m_eventsRepository.removeListener(m_eventsListener);
        // Keeps the destructor from removing the record a second time.
        m_eventsRegistered = false;
    }

    // An override runs directly inside the registry's call, outside any handler, so it has no
    // Emitter. To change the state it has to add() an event.
    virtual void onNewDialogEvent() { }
    virtual void onDialogTakenEvent() { }
    virtual void onDialogClosedEvent(const QString &dialogId, bool isAutoClosedByTimeout) { }
    virtual void onOutBoundCallEvent(const QString &to, const QString &from) { }
    virtual void onLiveEvent(const QString &clientId) { }
    virtual void onCrmData(const QString &caller, const Json &text) { }
    // clientId may be empty; test it before reading the value.
    virtual void onTransferCall(
        const QString &originCallerId, const QString &caller, const QString &to, const std::optional<QString> &clientId)
    {
    }
    virtual void onContactsSyncedMiniCrm() { }
    virtual void onChatMessage(const MessengerWSSDialogChat &chat) { }
    virtual void onChatMediaMessageError(const MessengerWSSMediaError &error) { }
    virtual void onChatMediaUploaded(const MessengerWSSMediaUploaded &uploaded) { }
    virtual void onReceivedPhoneNumber(const QString &dialogId, const QString &phone) { }
    // Unlike in onReceivedPhoneNumber(), the number may be absent here.
    virtual void onReceivedClientData(const QString &dialogId, const std::optional<QString> &clientPhoneNumber) { }
    virtual void onDialogTransferVrok(const QString &fromManagerName) { }
    virtual void onStaffWasRemovedFromPowerDialer(const QString &sipName) { }
    virtual void onStaffWasAddedToPowerDialer(const QString &sipName) { }
    virtual void onPowerDialerHasNewNumbers(const QString &sipName) { }

private:
    // Every callback calls this object's (possibly overridden) method.
    EventsListener buildEventsListener()
    {
        // A kind of event reaches the overrides only through its assignment below, so a new kind
        // needs both a virtual method above and a line here.
        EventsListener l;
        l.onNewDialogEvent = [this] { onNewDialogEvent(); };
        l.onDialogTakenEvent = [this] { onDialogTakenEvent(); };
        l.onDialogClosedEvent = [this](const QString &id, bool byTimeout) { onDialogClosedEvent(id, byTimeout); };
        l.onOutBoundCallEvent = [this](const QString &to, const QString &from) { onOutBoundCallEvent(to, from); };
        l.onLiveEvent = [this](const QString &clientId) { onLiveEvent(clientId); };
        l.onCrmData = [this](const QString &caller, const Json &text) { onCrmData(caller, text); };
        // The first three arguments are all QString, so swapping two of them would still compile;
        // keep the order origin, caller, to.
        l.onTransferCall
            = [this](const QString &origin, const QString &caller, const QString &to,
                  const std::optional<QString> &clientId) { onTransferCall(origin, caller, to, clientId); };
        l.onContactsSyncedMiniCrm = [this] { onContactsSyncedMiniCrm(); };
        l.onChatMessage = [this](const MessengerWSSDialogChat &chat) { onChatMessage(chat); };
        l.onChatMediaMessageError = [this](const MessengerWSSMediaError &error) { onChatMediaMessageError(error); };
        l.onChatMediaUploaded = [this](const MessengerWSSMediaUploaded &uploaded) { onChatMediaUploaded(uploaded); };
        l.onReceivedPhoneNumber = [this](const QString &id, const QString &phone) { onReceivedPhoneNumber(id, phone); };
        l.onReceivedClientData
            = [this](const QString &id, const std::optional<QString> &phone) { onReceivedClientData(id, phone); };
        l.onDialogTransferVrok = [this](const QString &name) { onDialogTransferVrok(name); };
        l.onStaffWasRemovedFromPowerDialer = [this](const QString &sip) { onStaffWasRemovedFromPowerDialer(sip); };
        l.onStaffWasAddedToPowerDialer = [this](const QString &sip) { onStaffWasAddedToPowerDialer(sip); };
        l.onPowerDialerHasNewNumbers = [this](const QString &sip) { onPowerDialerHasNewNumbers(sip); };
        return l;
    }

    EventsListenerRegistry &m_eventsRepository;
    // Null until addListeners() first runs.
    std::shared_ptr<const EventsListener> m_eventsListener;
    bool m_eventsRegistered = false;
};

} // namespace telvana
