/*
 * Runs one SMS chat: finding its dialog, paging back through messages, starting a dialog and
 * sending. A load event checks for SMS integrations and then queues a second event that finds the
 * dialog and emits the loaded state; most other paths end by queuing one of these two.
 * m_currentDialogId remembers the open dialog for reloads and for filtering incoming messages. A
 * sent message is held in m_pendingSend until a page containing it arrives or the time limit runs
 * out. Since the state can change during an await, handlers check the emitter and read the state
 * again before they emit.
 */
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_bloc.h"

#include "api/api_exceptions.h"
#include "app/app_logs.h"
#include "bloc/core/core_event_stream.h"
#include "bloc/failure_text.h"
#include "models/integration_that_support_sms_message.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/mini_crm_repository.h"
#include "repositories/user_repository.h"
#include "services/localization.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <stdexcept>

namespace telvana
{

namespace
{

const QString turbosms = QStringLiteral("turbosms");

// The absence of an integration is recognised by its text alone, with or without the "Exception: "
// prefix. The comparison is exact, so any other wording is treated as a real failure.
bool isNoIntegrationFailure(std::exception_ptr failure)
{
    const QString text = failureMessageText(failure);
    return text == u"No integration found" || text == u"Exception: No integration found";
}

// A refusal whose text is the user's message as it stands.
struct RefusedPhone : std::runtime_error {
    RefusedPhone()
        : std::runtime_error("The phone number has no digits")
    {
    }
};

} // namespace

// Takes the user's vrokId status once, so this chat does not notice a later change to it. A fresh
// random session id is made for each bloc and goes out with the messages it sends. The bloc
// subscribes to core events last, when its handlers are registered.
SMSMessengerDialogChatBloc::SMSMessengerDialogChatBloc(QString phone, std::shared_ptr<UserRepository> userRepository,
    std::shared_ptr<MessengerAPIRepository> messengerApiRepository, EventsListenerRegistry &eventsRepository,
    std::shared_ptr<MiniCrmRepository> miniCrmRepository, CoreEventStream &coreEvents, SendTimer sendTimer,
    LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet)
    : Base(SMSMessengerDialogChatLoadingState {}, lifecycle, internet, eventsRepository)
    , m_userRepository(std::move(userRepository))
    , m_messengerApiRepository(std::move(messengerApiRepository))
    , m_miniCrmRepository(std::move(miniCrmRepository))
    , m_phone(std::move(phone))
    , m_sessionId(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_sendTimer(std::move(sendTimer))
{
    const std::optional<User> user = m_userRepository->getUser();
    m_isVrokActivated = user && user->vrokId && !user->vrokId->isEmpty();
    // An empty timer is replaced by a Qt one. With the bloc as its context object, the callback is
    // dropped if the bloc is destroyed first.
    if (!m_sendTimer) {
        m_sendTimer = [this](std::chrono::milliseconds delay, std::function<void()> done) {
            QTimer::singleShot(delay, this, std::move(done));
        };
    }
    on<SMSMessengerDialogChatLoadEvent>(&SMSMessengerDialogChatBloc::_onSMSMessengerDialogChatLoadEvent);
    on<SMSMessengerDialogChatLoadOpenedDialogEvent>(&SMSMessengerDialogChatBloc::_onSMSMessengerLoadOpenedDialogEvent);
    // While one page is being fetched, further requests for more are dropped, so repeated
    // scrolling does not append the same page twice.
    on<SMSMessengerDialogChatLoadMoreEvent>(
        &SMSMessengerDialogChatBloc::_onSMSMessengerLoadMoreEvent, EventMode::droppable);
    on<SMSMessengerNoVrokIdEvent>(&SMSMessengerDialogChatBloc::_onMessengerNoVrokIdEvent);
    on<SMSMessengerInitiateDialogEvent>(&SMSMessengerDialogChatBloc::_onSMSMessengerInitiateDialogEvent);
    on<SMSMessengerDialogChatSendMessageEvent>(&SMSMessengerDialogChatBloc::_onSMSMessengerDialogChatSendMessageEvent);
    on<_SMSMessengerDialogChatOnDefferedDoneEvent>(
        &SMSMessengerDialogChatBloc::_onSMSMessengerDialogChatOnDefferedDoneEvent);
    on<SMSMessengerChatMessageWSSEvent>(&SMSMessengerDialogChatBloc::_onSMSMessengerChatMessageWSSEvent);
    on<_SMSMessengerSendTimeLimitEvent>(&SMSMessengerDialogChatBloc::_onSMSMessengerSendTimeLimitEvent);
    m_coreEventSubscription = coreEvents.subscribe(this, [this](const CoreStreamEvent &event) {
        // Other kinds of core event are ignored; whether the message belongs to this chat is
        // decided in the event's handler.
        if (const auto *chat = std::get_if<ChatMessageWSSCoreEvent>(&event))
            add(SMSMessengerChatMessageWSSEvent { chat->openedDialogs, chat->chat });
    });
}

SMSMessengerDialogChatBloc::~SMSMessengerDialogChatBloc() = default;

// Reduces a phone number to its ASCII digits, so that differently formatted numbers can be
// compared: "+1 (555) 010-9999" becomes "15550109999". The result is empty when there are none.
QString SMSMessengerDialogChatBloc::cleanPhone(const QString &phone)
{
    QString digits;
    // QChar::isDigit() also accepts digits of other scripts, which the limit of 128 keeps out.
    for (const QChar c : phone)
        if (c.isDigit() && c.unicode() < 128)
            digits.append(c);
    return digits;
}

QCoro::Task<> SMSMessengerDialogChatBloc::close()
{
    // Disconnecting first keeps core events from adding work while the base class is closing.
    QObject::disconnect(m_coreEventSubscription);
    co_await Base::close();
}

void SMSMessengerDialogChatBloc::onInternetOnline()
{
    Base::onInternetOnline();
    // Messages may have been missed while offline, so an open dialog is loaded again. Before a
    // dialog has been found there is nothing to reload.
    if (m_currentDialogId)
        add(SMSMessengerDialogChatLoadEvent { std::nullopt, m_currentDialogId, std::nullopt });
}

// Throws when nobody is signed in. The handlers call it inside the work they give to attempt(),
// where the exception becomes an error state.
User SMSMessengerDialogChatBloc::requireUser() const
{
    const std::optional<User> user = m_userRepository->getUser();
    if (!user)
        throw std::runtime_error("No signed-in user");
    return *user;
}

// Returns null in any other state. The pointer refers to the bloc's current state, so it must not
// be used after an emit or an await.
const SMSMessengerDialogChatLoadedState *SMSMessengerDialogChatBloc::loadedState() const
{
    return std::get_if<SMSMessengerDialogChatLoadedState>(&state());
}

void SMSMessengerDialogChatBloc::errorState(SMSMessengerDialogChatState &next, std::exception_ptr failure)
{
    next = SMSMessengerDialogChatErrorState { {}, TranslatableError::getErrorByException(failure) };
}

// Reports the failure as a passing notice; the chat itself has to be reloaded by the caller.
void SMSMessengerDialogChatBloc::failedToSend(const Emitter &emitter)
{
    const QString message = translate("Failed to send message");
    log.w(this, QStringLiteral("_onMessengerDialogChatSendMessageEvent. ") + message);
    emitter.presentation(SMSMessengerDialogChatNotice { message, false });
}

// Clears the pending send and returns true if the page shows it as delivered. The message is
// matched by dialog, direction and exact text. Returns false when nothing is pending or the page
// belongs to another dialog.
bool SMSMessengerDialogChatBloc::settlePendingSend(const MessengerDialogChat &page)
{
    if (!m_pendingSend || m_pendingSend->dialogId != page.dialogId)
        return false;
    for (const MessengerDialogChatMessage &message : page.messages) {
        if (message.direction == MessengerDialogChatMessageDirection::fromManager
            && message.text == m_pendingSend->text) {
            m_pendingSend.reset();
            return true;
        }
    }
    return false;
}

QCoro::Task<> SMSMessengerDialogChatBloc::_onSMSMessengerDialogChatLoadEvent(
    SMSMessengerDialogChatLoadEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onSMSMessengerDialogChatLoadEvent"));
    std::function<QCoro::Task<>()> work = [this, event, emitter]() -> QCoro::Task<> {
        const User user = requireUser();
        // A given phone without digits could match no dialog, so it is refused before any request
        // is made. A dialog id makes the phone unnecessary.
        if (!event.dialogId && event.phone && cleanPhone(*event.phone).isEmpty())
            throw RefusedPhone();
        QList<SMSMessengerIntegration> integrations;
        try {
            integrations = co_await m_messengerApiRepository->getActiveSMSIntegrations(user.id);
        } catch (...) {
            // A project without an SMS integration is not a failure: the chat says so.
            if (!isNoIntegrationFailure(std::current_exception()))
                throw;
            emitter(SMSMessengerIsEnabledState { {}, false });
            co_return;
        }
        // The emitter may have finished during the await; nothing is emitted or queued after that.
        if (emitter.isDone())
            co_return;
        // An empty list reports SMS as disabled and ends the load here, because the dialog event
        // below is queued only when there is an integration.
        emitter(SMSMessengerIsEnabledState { {}, !integrations.isEmpty() });
        std::optional<SMSMessengerIntegration> turbo;
        // The first turbosms integration is passed along, because its sender name has to be added
        // to the numbers fetched later.
        for (const SMSMessengerIntegration &integration : integrations) {
            if (integration.integrationName == turbosms) {
                turbo = integration;
                break;
            }
        }
        if (!integrations.isEmpty())
            add(SMSMessengerDialogChatLoadOpenedDialogEvent {
                event.phone, std::nullopt, event.dialogId, turbo, event.openedDialogs });
    };
    // The chat passes through loading on its way to the error page.
    auto failed = [emitter](SMSMessengerDialogChatState &next, std::exception_ptr failure) {
        emitter(SMSMessengerDialogChatLoadingState {});
        errorState(next, failure);
    };
    co_await attempt(QStringLiteral("_onSMSMessengerDialogChatLoadEvent"), emitter, std::move(work), failed);
}

QCoro::Task<> SMSMessengerDialogChatBloc::_onSMSMessengerLoadOpenedDialogEvent(
    SMSMessengerDialogChatLoadOpenedDialogEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onSMSMessengerLoadOpenedDialogEvent"));
    // Collects the user, client, numbers and dialog, and emits them as one loaded state. Without a
    // dialog id, the dialog is looked up by phone among the opened ones.
    std::function<QCoro::Task<>()> work = [this, event, emitter]() -> QCoro::Task<> {
        const User user = requireUser();
        // Without a vrokId the chat cannot identify the manager, so it switches to its own state
        // for that case and requests nothing.
        if (!m_isVrokActivated) {
            add(SMSMessengerNoVrokIdEvent { user.id });
            co_return;
        }
        auto currentUser = std::make_shared<const ChatUser>(
            ChatUser { user.vrokId.value_or(QString()), QStringLiteral("Manager"), {}, {}, {} });
        const bool crmIntegrationExists = user.crmIntegrationExists;
        std::optional<Client> client;
        // The mini CRM is asked only when the user has no CRM integration, and the first match is
        // taken.
        if (!crmIntegrationExists) {
            // A failed lookup leaves the chat without a client rather than without the chat.
            try {
                const ClientsData clients = co_await m_miniCrmRepository->getClientsList(m_phone);
                if (!clients.clients.isEmpty())
                    client = clients.clients.first();
            } catch (...) {
                log.w(this,
                    QStringLiteral("_onSMSMessengerLoadOpenedDialogEvent: client lookup failed: ")
                        + failureLogText(std::current_exception()));
            }
        }
        QList<MessengerDialog> openedDialogs;
        // A list that came with the event saves a request.
        if (event.openedDialogs)
            openedDialogs = *event.openedDialogs;
        else
            openedDialogs = co_await m_messengerApiRepository->getOpenedDialogsByManager();
        QList<SMSMessengerNumber> numbers = co_await m_messengerApiRepository->getNumbersForSms(user.id);
        if (emitter.isDone())
            co_return;
        // A turbosms sender is added to the fetched numbers, so it can be chosen like the others.
        if (event.integration)
            numbers.append(SMSMessengerNumber { event.integration->botName, event.integration->integrationName });

        std::optional<QString> googleClientId;
        if (!event.dialogId) {
            const QString wanted = cleanPhone(event.phone.value_or(m_phone));
            const MessengerDialog *found = nullptr;
            // Both sides are reduced to digits before comparing, and the first match wins. Dialogs
            // of integrations that are not SMS are skipped even if the phone is the same, and an
            // empty number matches nothing.
            for (const MessengerDialog &dialog : openedDialogs) {
                if (!wanted.isEmpty() && cleanPhone(dialog.phone) == wanted
                    && isSmsIntegrationName(dialog.integrationName)) {
                    found = &dialog;
                    break;
                }
            }
            // No dialog exists for this phone yet. The state still carries the numbers and the
            // client, but no dialog, so a request for more messages returns at once.
            if (!found) {
                SMSMessengerDialogChatLoadedState placeholder;
                placeholder.numbers = numbers;
                placeholder.currentUser = currentUser;
                placeholder.clientUser
                    = std::make_shared<const ChatUser>(ChatUser { QStringLiteral("id"), QString(), {}, {}, {} });
                placeholder.client = client;
                placeholder.crmIntegrationExists = crmIntegrationExists;
                placeholder.projectId = user.id;
                emitter(std::move(placeholder));
                co_return;
            }
            m_currentDialogId = found->id;
            googleClientId = found->googleClientId;
            // After a dialog is started, the event carries the sender but no integration, so the
            // sender is added here unless the list already has it.
            if (found->integrationName == turbosms && event.from) {
                const SMSMessengerNumber used { *event.from, turbosms };
                if (!numbers.contains(used))
                    numbers.append(used);
            }
        } else {
            m_currentDialogId = *event.dialogId;
        }

        // Always the newest page: older pages come through the paging event only.
        const QString dialogId = *m_currentDialogId;
        // The callback may run after the chat was closed or deleted, so it holds a guarded pointer
        // and checks both.
        QPointer<SMSMessengerDialogChatBloc> self(this);
        // Built as a std::function outside the awaited call: g++ 12 mishandles
        // a lambda converted inside a co_await expression.
        std::function<void(const MessengerDialogChat &)> onDeferred = [self](const MessengerDialogChat &page) {
            if (self && !self->isClosed())
                self->add(_SMSMessengerDialogChatOnDefferedDoneEvent { page });
        };
        const MessengerDialogChat page = co_await m_messengerApiRepository->getCachedMessages(dialogId, onDeferred);
        if (emitter.isDone())
            co_return;
        // This page may already contain the message being waited for; settling it here makes the
        // running time limit do nothing.
        settlePendingSend(page);
        SMSMessengerDialogChatLoadedState loaded;
        loaded.dialogId = page.dialogId;
        loaded.googleClientId = googleClientId;
        loaded.numbers = numbers;
        loaded.currentUser = currentUser;
        loaded.clientUser = std::make_shared<const ChatUser>(ChatUser { page.dialogId, page.client, {}, {}, {} });
        loaded.dialog = page;
        loaded.client = client;
        loaded.crmIntegrationExists = crmIntegrationExists;
        loaded.projectId = user.id;
        emitter(std::move(loaded));
    };
    co_await attempt(QStringLiteral("_onSMSMessengerLoadOpenedDialogEvent"), emitter, std::move(work), errorState);
}

QCoro::Task<> SMSMessengerDialogChatBloc::_onSMSMessengerLoadMoreEvent(
    SMSMessengerDialogChatLoadMoreEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_onSMSMessengerLoadMoreEvent"));
    const SMSMessengerDialogChatLoadedState *loaded = loadedState();
    // There must be a loaded dialog with at least one message, since the last one marks where the
    // next page starts. Nothing is requested while a page is loading or after the final one.
    if (!loaded || loaded->isLoadingMore || !loaded->dialog || loaded->dialog->isLastMessages
        || loaded->dialog->messages.isEmpty())
        co_return;
    // The state is copied into the work, because the emit on the next line replaces the one that
    // loaded points to.
    std::function<QCoro::Task<>()> work = [this, emitter, shown = *loaded]() -> QCoro::Task<> {
        emitter(shown.copyWith(true));
        const QString dialogId = shown.dialog->dialogId;
        // Messages run from newest to oldest, so the last one is the oldest shown. With 9, 8, 7 on
        // screen, the request starts from 7, and an answer of 6, 5 is appended to give 9, 8, 7, 6,
        // 5.
        const std::optional<QString> oldestId = shown.dialog->messages.last().id;
        const MessengerDialogChat older = co_await m_messengerApiRepository->getMessages(dialogId, oldestId);
        if (emitter.isDone())
            co_return;
        const SMSMessengerDialogChatLoadedState *now = loadedState();
        // The user may have moved to another dialog during the request; its messages must not
        // receive this page.
        if (!now || !now->dialog || now->dialog->dialogId != shown.dialog->dialogId)
            co_return;
        // Joining to the current dialog instead of the earlier copy keeps messages that came in
        // meanwhile.
        MessengerDialogChat joined = *now->dialog;
        joined.messages.append(older.messages);
        joined.isLastMessages = older.isLastMessages;
        emitter(now->copyWith(false, joined));
    };
    co_await attempt(QStringLiteral("_onSMSMessengerLoadMoreEvent"), emitter, std::move(work), errorState);
}

QCoro::Task<> SMSMessengerDialogChatBloc::_onMessengerNoVrokIdEvent(SMSMessengerNoVrokIdEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerNoVrokIdEvent"));
    emitter(SMSMessengerNoVrokIdState { {}, event.projectId });
    co_return;
}

QCoro::Task<> SMSMessengerDialogChatBloc::_onSMSMessengerInitiateDialogEvent(
    SMSMessengerInitiateDialogEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onSMSMessengerInitiateDialogEvent"));
    const QString to = cleanPhone(event.to);
    // Checked before the loading state is emitted, so a bad number leaves the chat as it was and
    // shows only a notice.
    if (to.isEmpty()) {
        emitter.presentation(SMSMessengerDialogChatNotice { translate("The phone number has no digits"), false });
        co_return;
    }
    std::function<QCoro::Task<>()> work = [this, event, emitter, to]() -> QCoro::Task<> {
        const User user = requireUser();
        emitter(SMSMessengerDialogChatLoadingState {});
        co_await m_messengerApiRepository->initiateSmsDialog(user.id, event.from, to, event.text, event.transport);
        if (emitter.isDone())
            co_return;
        // The new dialog's id is not known here, so it is found by phone in a freshly requested
        // list. The sender goes along so that it can be added to the numbers.
        add(SMSMessengerDialogChatLoadOpenedDialogEvent { to, event.from, std::nullopt, std::nullopt, std::nullopt });
    };
    co_await attempt(QStringLiteral("_onSMSMessengerInitiateDialogEvent"), emitter, std::move(work), errorState);
}

QCoro::Task<> SMSMessengerDialogChatBloc::_onSMSMessengerDialogChatSendMessageEvent(
    SMSMessengerDialogChatSendMessageEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onSMSMessengerDialogChatSendMessageEvent"));
    std::function<QCoro::Task<>()> work = [this, event, emitter]() -> QCoro::Task<> {
        // The chat stays in loading after a successful send until the message comes back over the
        // event stream or the time limit reloads the dialog.
        emitter(SMSMessengerDialogChatLoadingState {});
        const bool sent = co_await m_messengerApiRepository->sendMessage(event.dialogId, event.text, m_sessionId);
        if (emitter.isDone())
            co_return;
        if (sent) {
            // Wait for the echo, but not for ever: after the time limit the dialog
            // is read again and a message that is not there counts as failed.
            const quint64 number = ++m_sendCount;
            m_pendingSend = PendingSend { number, event.dialogId, event.text };
            QPointer<SMSMessengerDialogChatBloc> self(this);
            m_sendTimer(echoTimeLimit, [self, number] {
                if (self && !self->isClosed())
                    self->add(_SMSMessengerSendTimeLimitEvent { number });
            });
            co_return;
        }
        // A refused send leaves nothing to wait for, so the dialog is loaded again by phone to
        // bring the chat out of loading.
        add(SMSMessengerDialogChatLoadOpenedDialogEvent {
            m_phone, std::nullopt, std::nullopt, std::nullopt, std::nullopt });
        failedToSend(emitter);
    };
    co_await attempt(QStringLiteral("_onSMSMessengerDialogChatSendMessageEvent"), emitter, std::move(work), errorState);
}

QCoro::Task<> SMSMessengerDialogChatBloc::_onSMSMessengerSendTimeLimitEvent(
    _SMSMessengerSendTimeLimitEvent event, Emitter emitter)
{
    // The message was already settled, or a later send has taken its place, so this timer no
    // longer matters.
    if (!m_pendingSend || m_pendingSend->number != event.sendNumber)
        co_return;
    log.d(this, QStringLiteral("_onSMSMessengerSendTimeLimitEvent"));
    const PendingSend pending = *m_pendingSend;
    std::function<QCoro::Task<>()> work = [this, emitter, pending]() -> QCoro::Task<> {
        // An empty message id asks for the newest page, where the sent message would be.
        const std::optional<QString> newest;
        const MessengerDialogChat page = co_await m_messengerApiRepository->getMessages(pending.dialogId, newest);
        if (emitter.isDone())
            co_return;
        const bool arrived = settlePendingSend(page);
        m_pendingSend.reset();
        if (!arrived)
            failedToSend(emitter);
        // Whether or not the message arrived, the dialog is reloaded, because the send left the
        // chat in the loading state.
        add(SMSMessengerDialogChatLoadEvent { std::nullopt, pending.dialogId, std::nullopt });
    };
    auto failed = [this](SMSMessengerDialogChatState &next, std::exception_ptr failure) {
        // The wait ends here as well, so a later page is not checked against a send that has
        // already been given up.
        m_pendingSend.reset();
        errorState(next, failure);
    };
    co_await attempt(QStringLiteral("_onSMSMessengerSendTimeLimitEvent"), emitter, std::move(work), failed);
}

QCoro::Task<> SMSMessengerDialogChatBloc::_onSMSMessengerDialogChatOnDefferedDoneEvent(
    _SMSMessengerDialogChatOnDefferedDoneEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onSMSMessengerDialogChatOnDefferedDoneEvent"));
    const SMSMessengerDialogChatLoadedState *loaded = loadedState();
    // The deferred page may arrive after the chat has moved to another dialog or left the loaded
    // state; it is dropped then.
    if (!loaded || loaded->dialogId != event.dialog.dialogId)
        co_return;
    settlePendingSend(event.dialog);
    emitter(loaded->copyWith(false, event.dialog));
}

QCoro::Task<> SMSMessengerDialogChatBloc::_onSMSMessengerChatMessageWSSEvent(
    SMSMessengerChatMessageWSSEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onSMSMessengerChatMessageWSSEvent"));
    // Messages of other dialogs are ignored, as are all messages before this chat has a dialog.
    if (!m_currentDialogId || *m_currentDialogId != event.message.dialogId)
        co_return;
    // The message is not inserted directly: the dialog is read again, which also settles a pending
    // send when its echo arrives. The list of opened dialogs from the event is passed on.
    add(SMSMessengerDialogChatLoadEvent { std::nullopt, event.message.dialogId, event.openedDialogs });
    co_return;
}

} // namespace telvana
