#pragma once

#include "app/app_internet_connection_checker.h"
#include "app/app_lifecycle.h"
#include "bloc/abstract_events_bloc.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_event.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_state.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

class CoreBloc;
class CoreEventStream;
class MessengerAPIRepository;
class MiniCrmRepository;
class UserRepository;
struct User;

// The SMS conversation with one phone number: the open SMS dialog with it, or
// a new dialog started from one of the project's sender numbers. One-shot
// messages for the screen go out as presentation events.
class SMSMessengerDialogChatBloc
    : public AbstractEventsBloc<SMSMessengerDialogChatEvent, SMSMessengerDialogChatState, SMSMessengerDialogChatNotice>
{
    using Base
        = AbstractEventsBloc<SMSMessengerDialogChatEvent, SMSMessengerDialogChatState, SMSMessengerDialogChatNotice>;

public:
    // Calls the callback once after the delay (the default runs a timer of this object).
    using SendTimer = std::function<void(std::chrono::milliseconds, std::function<void()>)>;
    // How long a sent message may take to show in the dialog before it counts as failed.
    static constexpr std::chrono::milliseconds echoTimeLimit { 10000 };

    SMSMessengerDialogChatBloc(QString phone, std::shared_ptr<UserRepository> userRepository,
        std::shared_ptr<MessengerAPIRepository> messengerApiRepository, EventsListenerRegistry &eventsRepository,
        std::shared_ptr<MiniCrmRepository> miniCrmRepository, CoreEventStream &coreEvents, SendTimer sendTimer = {},
        LifecycleListenerRegistry &lifecycle = appLifecycle(),
        InternetListenerRegistry &internet = appInternetChecker());
    ~SMSMessengerDialogChatBloc() override;

    const QString &phone() const { return m_phone; }
    const QString &sessionId() const { return m_sessionId; }
    const std::optional<QString> &currentDialogId() const { return m_currentDialogId; }

    // The number as the service takes it: digits only ("" when none is left).
    static QString cleanPhone(const QString &phone);

    QCoro::Task<> close() override;

protected:
    void onInternetOnline() override;

private:
    QCoro::Task<> _onSMSMessengerDialogChatLoadEvent(SMSMessengerDialogChatLoadEvent event, Emitter emitter);
    QCoro::Task<> _onSMSMessengerLoadOpenedDialogEvent(
        SMSMessengerDialogChatLoadOpenedDialogEvent event, Emitter emitter);
    QCoro::Task<> _onSMSMessengerLoadMoreEvent(SMSMessengerDialogChatLoadMoreEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerNoVrokIdEvent(SMSMessengerNoVrokIdEvent event, Emitter emitter);
    QCoro::Task<> _onSMSMessengerInitiateDialogEvent(SMSMessengerInitiateDialogEvent event, Emitter emitter);
    QCoro::Task<> _onSMSMessengerDialogChatSendMessageEvent(
        SMSMessengerDialogChatSendMessageEvent event, Emitter emitter);
    QCoro::Task<> _onSMSMessengerDialogChatOnDefferedDoneEvent(
        _SMSMessengerDialogChatOnDefferedDoneEvent event, Emitter emitter);
    QCoro::Task<> _onSMSMessengerChatMessageWSSEvent(SMSMessengerChatMessageWSSEvent event, Emitter emitter);
    QCoro::Task<> _onSMSMessengerSendTimeLimitEvent(_SMSMessengerSendTimeLimitEvent event, Emitter emitter);

    User requireUser() const;
    const SMSMessengerDialogChatLoadedState *loadedState() const;
    // The failure state of a handler: the error page with the failure's translated error.
    static void errorState(SMSMessengerDialogChatState &next, std::exception_ptr failure);
    void failedToSend(const Emitter &emitter);
    // Clears the pending send when the page holds its message; true when it did.
    bool settlePendingSend(const MessengerDialogChat &page);

    struct PendingSend {
        quint64 number = 0;
        QString dialogId;
        QString text;
    };

    std::shared_ptr<UserRepository> m_userRepository;
    std::shared_ptr<MessengerAPIRepository> m_messengerApiRepository;
    std::shared_ptr<MiniCrmRepository> m_miniCrmRepository;
    QString m_phone;
    bool m_isVrokActivated = false;
    std::optional<QString> m_currentDialogId;
    QMetaObject::Connection m_coreEventSubscription;
    QString m_sessionId;
    SendTimer m_sendTimer;
    std::optional<PendingSend> m_pendingSend;
    quint64 m_sendCount = 0;
};

} // namespace telvana
