/*
 * Assembles the chat surface around a Velchat and wires the screen's callbacks and text document
 * into it. The constructor turns Args into option structs first, because the Velchat receives them
 * on construction. In SMS mode each change of the shared document runs updateSmsCount(), which
 * keeps the counter, the send button and the Enter key in step. Outside SMS mode there is no
 * counter service, and the emoji button toggles a panel that is created on first use and then
 * kept.
 */
#include "chat/chat_view.h"

#include "chat/chat_style.h"
#include "chat/emoji_view.h"
#include "chat/glyph_button.h"
#include "chat/sms_input_label.h"
#include "services/localization.h"
#include "ui/painting/app_colors.h"

#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

namespace telvana::chat
{

namespace
{
constexpr double bubbleRadius = 16;
constexpr QMargins barPadding { 10, 8, 2, 8 };
// Top padding while an SMS text is present, in place of the 8 in barPadding.
constexpr int smsFloatingTop = 18;
} // namespace

// Static, so it depends only on its arguments. A bubble counts as the user's own when the
// message's user id equals the id of currentUser; a null currentUser is compared as an empty id.
MessageOptions ChatView::appMessageOptions(
    const ChatUserPtr &currentUser, std::function<void(const ChatMedia &)> onTapMedia)
{
    MessageOptions options;
    options.showMessageTime = true;
    options.showOthersAvatar = false;
    options.showOthersName = false;
    options.ownTimeColor = whiteAlpha(0.75);
    options.timeColor = blackAlpha(0.75);
    options.bubblePadding = QMargins(16, 8, 16, 8);
    options.maxBubbleWidthFactor = 0.85;
    options.primaryColor = QColor::fromRgba(AppColors::primary);
    // The id and colour are copied into the builder below, so it needs neither currentUser nor
    // this local options object when it runs later.
    const QString ownId = currentUser ? currentUser->id : QString();
    const QColor primary = options.primaryColor;
    // Every corner round, own bubbles in the primary colour: authors' bubbles are not joined.
    options.bubbleDecorationBuilder
        = [ownId, primary](const ChatMessage &message, const ChatMessage *, const ChatMessage *) {
              return BubbleDecoration { message.userId() == ownId ? primary : QColor::fromRgba(othersBubble),
                  { bubbleRadius, bubbleRadius, bubbleRadius, bubbleRadius } };
          };
    options.onTapMedia = std::move(onTapMedia);
    options.bubbleRadius = bubbleRadius;
    return options;
}

ChatView::ChatView(Args args, QWidget *parent)
    : QWidget(parent)
    , m_args(std::move(args))
{
    // The QPointer does not own the screen's document. Without one, the view creates its own as a
    // child, so the toolbar and the SMS counter work on the same document in either case.
    if (!m_args.inputController)
        m_args.inputController = new QTextDocument(this);

    MessageListOptions listOptions;
    listOptions.dateSeparatorFrequency = SeparatorFrequency::days;
    listOptions.circularLoadEarlierIndicator = false;
    listOptions.onLoadEarlier = m_args.onLoadEarlier;

    // SMS mode drops the media callback, even if the screen supplied one.
    const MessageOptions messageOptions
        = appMessageOptions(m_args.currentUser, m_args.isSms ? nullptr : m_args.onTapMedia);

    InputOptions input;
    input.inputController = m_args.inputController;
    input.sendAlwaysVisible = true;
    input.sendOnEnterKey = true;
    input.trailingBeforeSend = true;
    input.fieldFontPixelSize = 16;
    input.barLineColor = QColor::fromRgba(barLine);
    input.maxFieldLines = 11;
    input.barPadding = barPadding;
    input.fieldFill = QColor::fromRgba(inputFill);
    input.fieldRadius = 4;
    input.fieldContentPadding = QMargins(14, 14, 14, 14);
    input.hint = translate("Write message");
    if (m_args.onAttach) {
        m_attachButton = new GlyphButton(qorIconPath(glyph::attach), Qt::white, 20, QMargins(10, 12, 10, 12));
        m_attachButton->setFill(QColor::fromRgba(AppColors::primary));
        m_attachButton->setObjectName(QStringLiteral("chatAttach"));
        m_attachButton->setToolTip(translate("Attach file"));
        connect(m_attachButton, &QAbstractButton::clicked, this, [this] {
            if (m_args.onAttach)
                m_args.onAttach();
        });
        input.leadingActions.append(m_attachButton);
    }
    if (!m_args.isSms) {
        m_emojiButton = new GlyphButton(chatIconPath("emoji_face"), QColor(Qt::gray), 24, QMargins(8, 10, 8, 10));
        connect(m_emojiButton, &QAbstractButton::clicked, this, [this] { toggleEmojiPanel(); });
        input.trailingActions.append(m_emojiButton);
    }
    // m_sendButton stays null until this builder runs, which is why updateSmsCount() tests it
    // before use.
    input.sendButtonBuilder = [this](std::function<void()> send) -> QWidget * {
        m_sendButton
            = new GlyphButton(qorIconPath(glyph::send), QColor::fromRgba(sendEnabled), 24, QMargins(12, 10, 12, 10));
        m_sendButton->setObjectName(QStringLiteral("chatSend"));
        m_sendButton->setToolTip(translate("Send"));
        // The limit is checked again at the moment of the click, independently of the button's
        // enabled state. The Enter key does not pass through here; updateSmsCount() switches it
        // off separately.
        connect(m_sendButton, &QAbstractButton::clicked, this, [this, send] {
            if (!isOverLimit())
                send();
        });
        return m_sendButton;
    };

    m_chat = new Velchat(m_args.currentUser, m_args.onSend, m_args.messages, input, messageOptions, listOptions, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_chat, 1);

    QFont labelFont(QStringLiteral("Roboto"));
    labelFont.setPixelSize(15);
    // The service, the label and m_chat must all exist before updateSmsCount() runs. The direct
    // call covers a document that already holds text, since contentsChanged only reports later
    // edits.
    if (m_args.isSms) {
        m_smsCountService = std::make_unique<SMSCountService>();
        m_smsLabel = new SmsInputLabel;
        m_chat->inputToolbar()->fieldBox()->setLabel(m_smsLabel, true);
        connect(m_args.inputController.data(), &QTextDocument::contentsChanged, this, [this] { updateSmsCount(); });
        updateSmsCount();
    } else {
        if (auto *hint = qobject_cast<QLabel *>(m_chat->inputToolbar()->fieldBox()->label())) {
            hint->setFont(labelFont);
            m_chat->inputToolbar()->fieldBox()->setLabel(hint, false);
        }
    }
}

ChatView::~ChatView() = default;

void ChatView::setMessages(const QList<ChatMessage> &messages)
{
    m_args.messages = messages;
    m_chat->setMessages(messages);
}

// Reads the list's current options, changes one field and writes them back, so settings such as
// the day separators survive. An empty function also makes offersEarlier() false.
void ChatView::setOnLoadEarlier(std::function<QCoro::Task<>()> onLoadEarlier)
{
    m_args.onLoadEarlier = std::move(onLoadEarlier);
    MessageListOptions options = m_chat->messageList()->listOptions();
    options.onLoadEarlier = m_args.onLoadEarlier;
    m_chat->messageList()->setListOptions(options);
}

// False outside SMS mode, where no service was created, and also once the screen's document has
// been destroyed.
bool ChatView::isOverLimit() const
{
    return m_smsCountService && m_args.inputController
        && m_smsCountService->isSmsLimitExceeded(m_args.inputController->toPlainText());
}

void ChatView::updateSmsCount()
{
    if (!m_smsCountService || !m_args.inputController)
        return;
    const QString text = m_args.inputController->toPlainText();
    const bool over = m_smsCountService->isSmsLimitExceeded(text);
    m_smsLabel->set(m_smsCountService->textCount(text), m_smsCountService->smsCount(text), over);
    InputToolbar *toolbar = m_chat->inputToolbar();
    toolbar->setSendOnEnterKey(!over);
    // Starts from the constant on each call, so the top returns from 18 to 8 when the text is
    // emptied.
    QMargins padding = barPadding;
    if (!text.isEmpty())
        padding.setTop(smsFloatingTop);
    toolbar->setBarPadding(padding);
    if (m_sendButton) {
        m_sendButton->setEnabled(!over);
        m_sendButton->setColor(QColor::fromRgba(over ? sendDisabled : sendEnabled));
    }
}

void ChatView::toggleEmojiPanel()
{
    if (m_args.isSms || !m_emojiButton)
        return;
    m_isEmojiPanelVisible = !m_isEmojiPanelVisible;
    // The first opening creates the panel below the chat in the column; later toggles only show or
    // hide it, so its tab and search text are kept.
    if (m_isEmojiPanelVisible && !m_emojiView) {
        m_emojiView = new EmojiView(m_chat->inputToolbar()->field(), this);
        layout()->addWidget(m_emojiView);
    }
    if (m_emojiView)
        m_emojiView->setVisible(m_isEmojiPanelVisible);
    m_emojiButton->setAsset(chatIconPath(m_isEmojiPanelVisible ? "apps" : "emoji_face"));
    m_chat->inputToolbar()->field()->setFocus(Qt::OtherFocusReason);
}

} // namespace telvana::chat
