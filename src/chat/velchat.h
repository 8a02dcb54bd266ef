#pragma once

#include "chat/chat_options.h"
#include "chat/input_toolbar.h"
#include "chat/message_list.h"

#include <QWidget>

namespace telvana::chat
{

// One conversation: the message list above the input bar. It keeps no
// conversation of its own: its owner hands it a new message list whenever
// the conversation changes.
class Velchat : public QWidget
{
    Q_OBJECT
public:
    Velchat(ChatUserPtr currentUser, InputToolbar::SendCallback onSend, const QList<ChatMessage> &messages,
        const InputOptions &inputOptions, const MessageOptions &messageOptions,
        const MessageListOptions &messageListOptions, QWidget *parent = nullptr);

    void setMessages(const QList<ChatMessage> &messages) { m_list->setMessages(messages); }
    MessageList *messageList() const { return m_list; }
    InputToolbar *inputToolbar() const { return m_toolbar; }

private:
    MessageList *m_list;
    InputToolbar *m_toolbar;
};

} // namespace telvana::chat
