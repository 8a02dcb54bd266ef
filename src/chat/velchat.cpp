/*
 * Builds a conversation from a message list, which takes all the spare height, and an input bar
 * that keeps its own height. Both get the same current user; sending goes from the bar to the
 * owner's callback, and new messages come back through setMessages().
 */
#include "chat/velchat.h"

#include <QVBoxLayout>

namespace telvana::chat
{

Velchat::Velchat(ChatUserPtr currentUser, InputToolbar::SendCallback onSend, const QList<ChatMessage> &messages,
    const InputOptions &inputOptions, const MessageOptions &messageOptions,
    const MessageListOptions &messageListOptions, QWidget *parent)
    : QWidget(parent)
{
    m_list = new MessageList(currentUser, messageOptions, messageListOptions, this);
    m_toolbar = new InputToolbar(inputOptions, std::move(onSend), currentUser, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_list, 1);
    column->addWidget(m_toolbar, 0);
    // A tap in the list takes the keyboard focus away from the field.
    connect(m_list, &MessageList::listTapped, this, [this] { m_list->view()->setFocus(Qt::MouseFocusReason); });
    m_list->setMessages(messages);
}

} // namespace telvana::chat
