#pragma once

#include "app/app_internet_connection_checker.h"
#include "app/app_lifecycle.h"
#include "bloc/abstract_events_bloc.h"
#include "bloc/messenger/messenger_event.h"
#include "bloc/messenger/messenger_presentation_event.h"
#include "bloc/messenger/messenger_state.h"
#include "models/user.h"

#include <QMetaObject>
#include <exception>
#include <memory>
#include <optional>

namespace telvana
{

class CoreBloc;
class EventsRepository;
class MediaRepository;
class MessengerAPIRepository;
class UserRepository;

// The dialog list: the queue count, the manager's open dialogs and the take
// in progress; takes, closes and hands over dialogs, follows the server's
// dialog events through the core-event stream, tells the core state object
// which dialog is on screen and how large the badge is, and deletes the stored
// media of dialogs no longer open. Build it with createBloc(); a stored user
// is required.
class MessengerBloc : public AbstractEventsBloc<MessengerEvent, MessengerState, MessengerPresentationEvent>
{
    using Base = AbstractEventsBloc<MessengerEvent, MessengerState, MessengerPresentationEvent>;

public:
    MessengerBloc(UserRepository &users, MessengerAPIRepository &messenger, MediaRepository &media,
        EventsRepository &events, CoreBloc &core, LifecycleListenerRegistry &lifecycle = appLifecycle(),
        InternetListenerRegistry &internet = appInternetChecker());
    ~MessengerBloc() override;

    QCoro::Task<> close() override;

    const User &user() const { return m_user; }

    // The chat of that dialog went away by any road (result, back, window
    // close): the core state object no longer has it on screen.
    void dialogScreenClosed(const QString &dialogId);

protected:
    void onInternetOnline() override;
    void onResumedLifecycle() override;

private:
    QCoro::Task<> _onMessengerLoadEvent(MessengerLoadEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerGetFreeDialogEvent(MessengerGetFreeDialogEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerOpenDialogChatEvent(MessengerOpenDialogChatEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerCloseDialogEvent(MessengerCloseDialogEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerTransferDialogEvent(MessengerTransferDialogEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerRemoveDialogHandlerEvent(MessengerRemoveDialogHandlerEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerNoVrokIdEvent(MessengerNoVrokIdEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDeferredUpdateDialogsWithoutManager(
        MessengerDeferredUpdateDialogsWithoutManager event, Emitter emitter);
    QCoro::Task<> _onMessengerDeferredUpdateOpenedDialogs(MessengerDeferredUpdateOpenedDialogs event, Emitter emitter);
    QCoro::Task<> _onMessengerUpdateDialogsWithoutManagerEvent(
        MessengerUpdateDialogsWithoutManagerEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerGetFreeDialogWSSEvent(MessengerGetFreeDialogWSSEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerCloseDialogWSSEvent(MessengerCloseDialogWSSEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogAutoClosedWSSEvent(MessengerDialogAutoClosedWSSEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerChatMessageWSSEvent(MessengerChatMessageWSSEvent event, Emitter emitter);

    // A load fed by a core event; kept for later when a load runs (that load
    // would drop it and may answer from an older cache).
    void loadFromCoreEvent(QList<MessengerDialog> openedDialogs, qint64 dialogsWithoutManager);
    QCoro::Task<> _removeClosedDialogsMedia(QList<MessengerDialog> openedDialogs);
    // The failure state of a load or a taken dialog: the error page with the text the user may read.
    static void errorState(MessengerState &next, const QString &text);

    MessengerAPIRepository &m_messenger;
    MediaRepository &m_media;
    CoreBloc &m_core;
    User m_user;
    bool _isVrokActivated = false;
    QMetaObject::Connection m_coreEventSubscription;
    bool m_loadRunning = false;
    std::optional<MessengerLoadEvent> m_pendingCoreLoad;
    // Media removal runs one at a time, apart from the loads.
    bool m_removingMedia = false;
    std::optional<QStringList> m_pendingMediaCheck;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace telvana
