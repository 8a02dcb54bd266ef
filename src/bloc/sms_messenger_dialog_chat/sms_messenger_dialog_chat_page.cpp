/*
 * Ties one SMS chat state object to its view for as long as the page lives. User actions go from
 * the view through a sink into the state object, and states and one-shot notices come back through
 * two subscriptions. Ending a conversation runs the opener's handler first and then pops the page
 * if it is still on top.
 */
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_page.h"

#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_bloc.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snackbars.h"

#include <QVBoxLayout>

namespace telvana
{

SMSMessengerDialogChatPage::SMSMessengerDialogChatPage(
    QString phone, std::unique_ptr<SMSMessengerDialogChatBloc> bloc, QWidget *parent)
    : QWidget(parent)
    , m_bloc(std::move(bloc))
{
    setObjectName(routeName());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SMSMessengerDialogChatBloc *chat = m_bloc.get();
    m_view = new SMSMessengerDialogChatView(
        std::move(phone), [chat](SMSMessengerDialogChatEvent event) { chat->add(std::move(event)); }, this);
    m_view->setOnCloseDialog([this](const QString &dialogId) { closeDialog(dialogId); });
    layout->addWidget(m_view);
    chat->subscribe(this, [this](const SMSMessengerDialogChatState &state) { m_view->render(state); });
    chat->subscribePresentation(this, [this](const SMSMessengerDialogChatNotice &notice) {
        if (notice.isInfo)
            SnackBarInfo::show(this, notice.message);
        else
            SnackBarAlert::show(this, notice.message);
    });
    // The subscription is in place before the current state is drawn; a state delivered twice is
    // harmless, since render ignores one equal to the last.
    m_view->render(chat->state());
    // `phone` was moved into the view above, so it is read back from there.
    chat->add(SMSMessengerDialogChatLoadEvent { m_view->phone(), std::nullopt, std::nullopt });
}

SMSMessengerDialogChatPage::~SMSMessengerDialogChatPage()
{
    // The view goes first: it holds the state object's sink.
    delete m_view;
    m_view = nullptr;
    if (m_bloc) {
        // The registry is kept until the state object has closed.
        [](std::unique_ptr<SMSMessengerDialogChatBloc> bloc, std::shared_ptr<void> keep) -> QCoro::Task<> {
            // The lambda captures nothing: both pointers are parameters, which the coroutine frame
            // holds after the page is gone.
            co_await closeAndDestroy(std::move(bloc));
            keep.reset();
        }(std::move(m_bloc), m_keep);
    }
}

void SMSMessengerDialogChatPage::closeDialog(const QString &dialogId)
{
    // The handler may delete this page, so the QPointer is asked before the page is touched again.
    QPointer<SMSMessengerDialogChatPage> self(this);
    if (m_onClose)
        m_onClose(dialogId);
    // Whatever name the opener pushed this page under; the opener may have
    // closed it already.
    Navigator *navigator = self ? Navigator::of(this) : nullptr;
    if (navigator && navigator->currentPage() == this && navigator->currentRouteKind() == Navigator::RouteKind::Page)
        navigator->pop();
}

} // namespace telvana
