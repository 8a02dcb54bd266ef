#pragma once

#include "chat/velchat.h"
#include "models/chat_message.h"
#include "services/sms_count_service.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QTextDocument;

namespace telvana::chat
{

class EmojiView;
class GlyphButton;
class SmsInputLabel;

// The app's one chat surface: the conversation with the app's look, the
// attach and emoji buttons and the emoji panel, and in SMS mode the segment
// counter that refuses texts of more than six segments. It holds no
// conversation of its own: the screen hands it the messages.
class ChatView : public QWidget
{
    Q_OBJECT
public:
    struct Args {
        ChatUserPtr currentUser;
        QList<ChatMessage> messages; // newest first
        InputToolbar::SendCallback onSend;
        QPointer<QTextDocument> inputController; // the screen's
        bool isSms = false;
        std::function<void()> onAttach; // absent: no attach button
        std::function<void(const ChatMedia &)> onTapMedia; // absent: tiles do not react
        std::function<QCoro::Task<>()> onLoadEarlier; // absent: no paging
    };

    explicit ChatView(Args args, QWidget *parent = nullptr);
    ~ChatView() override;

    void setMessages(const QList<ChatMessage> &messages);
    // Older pages on reaching the oldest end; absent: no paging. The list,
    // its place and the emoji panel stay as they are.
    void setOnLoadEarlier(std::function<QCoro::Task<>()> onLoadEarlier);
    bool offersEarlier() const { return bool(m_args.onLoadEarlier); }

    bool isEmojiPanelVisible() const { return m_isEmojiPanelVisible; }
    // The emoji button: opens or closes the panel and gives the focus to the field.
    void toggleEmojiPanel();
    // Over the SMS limit: sending is refused.
    bool isOverLimit() const;

    Velchat *chat() const { return m_chat; }
    GlyphButton *sendButton() const { return m_sendButton; }
    GlyphButton *emojiButton() const { return m_emojiButton; }
    GlyphButton *attachButton() const { return m_attachButton; }
    EmojiView *emojiView() const { return m_emojiView; }
    SmsInputLabel *smsLabel() const { return m_smsLabel; }
    const SMSCountService *smsCountService() const { return m_smsCountService.get(); }

    // Message options of the app's look, for a window width.
    static MessageOptions appMessageOptions(
        const ChatUserPtr &currentUser, std::function<void(const ChatMedia &)> onTapMedia);

private:
    void updateSmsCount();

    Args m_args;
    Velchat *m_chat = nullptr;
    EmojiView *m_emojiView = nullptr;
    GlyphButton *m_sendButton = nullptr;
    GlyphButton *m_emojiButton = nullptr;
    GlyphButton *m_attachButton = nullptr;
    SmsInputLabel *m_smsLabel = nullptr;
    std::unique_ptr<SMSCountService> m_smsCountService;
    bool m_isEmojiPanelVisible = false;
};

} // namespace telvana::chat
