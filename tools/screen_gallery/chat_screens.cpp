// The chat surface: text, media in each state, the auto-closed notice, SMS
// mode near and over its limit, the emoji panel.
#include "chat/chat_view.h"
#include "chat/emoji_view.h"
#include "screen_gallery.h"

#include <QTextDocument>
#include <QVBoxLayout>

using namespace telvana;
using namespace telvana::chat;

namespace
{

const ChatUserPtr &employee()
{
    static const ChatUserPtr user
        = std::make_shared<ChatUser>(ChatUser { QStringLiteral("e1"), QStringLiteral("Olena") });
    return user;
}

const ChatUserPtr &customer()
{
    static const ChatUserPtr user
        = std::make_shared<ChatUser>(ChatUser { QStringLiteral("c1"), gallery::outside("Taras") });
    return user;
}

QDateTime now()
{
    return QDateTime(QDate(2026, 12, 17), QTime(12, 0));
}

ChatMessage text(const ChatUserPtr &user, int minutesAgo, const QString &body)
{
    ChatMessage message;
    message.user = user;
    message.createdAt = now().addSecs(-60 * minutesAgo);
    message.text = body;
    return message;
}

ChatMessage withMedia(const ChatUserPtr &user, int minutesAgo, QList<ChatMedia> medias)
{
    ChatMessage message = text(user, minutesAgo, QString());
    message.medias = std::move(medias);
    return message;
}

ChatMedia file(const QString &name, MediaType type)
{
    ChatMedia media;
    media.fileName = name;
    media.type = type;
    return media;
}

QWidget *chatSheet(
    QList<ChatMessage> messages, bool isSms = false, const QString &draft = {}, bool emoji = false, int emojiTab = 0)
{
    auto *holder = new QWidget;
    auto *document = new QTextDocument(holder);
    ChatView::Args args;
    args.currentUser = employee();
    args.messages = std::move(messages);
    args.inputController = document;
    args.isSms = isSms;
    args.onSend = [](const ChatMessage &, QTextDocument *) {};
    if (!isSms) {
        args.onAttach = [] {};
        args.onTapMedia = [](const ChatMedia &) {};
    }
    auto *view = new ChatView(std::move(args), holder);
    view->chat()->messageList()->setClock(now);
    document->setPlainText(draft);
    if (emoji) {
        view->toggleEmojiPanel();
        view->emojiView()->showCategory(emojiTab);
    }
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return holder;
}

QList<ChatMessage> textConversation()
{
    return {
        text(employee(), 2, QStringLiteral("You are welcome! Write to support@example.com if anything else comes up.")),
        text(customer(), 4, QStringLiteral("Thanks, that worked 👍")),
        text(employee(), 6, QStringLiteral("Please try the link again: example.com/help?topic=billing")),
        text(employee(), 7, QStringLiteral("One moment, I am checking.")),
        text(customer(), 9, QStringLiteral("Hello! My invoice does not open.\nCould you call me at +38 050 123 4567?")),
        text(customer(), 60 * 26, QStringLiteral("Is the office open on Saturday?")),
        text(employee(), 60 * 24 * 9, QStringLiteral("Your order has been shipped.")),
    };
}

QList<ChatMessage> mediaConversation()
{
    ChatMedia uploading = file(QStringLiteral("contract.pdf"), MediaType::file);
    uploading.isUploading = true;
    uploading.progress = 0.35;
    uploading.sizeLabel = QStringLiteral("1.20 MB");
    uploading.statusText = QStringLiteral("Uploading...");
    ChatMedia download = file(QStringLiteral("price-list.xlsx"), MediaType::file);
    download.needsDownload = true;
    download.sizeLabel = QStringLiteral("312.00 KB");
    download.statusText = QStringLiteral("Download");
    ChatMedia downloading = file(QStringLiteral("voice-message.ogg"), MediaType::audio);
    downloading.isUploading = true;
    downloading.sizeLabel = QStringLiteral("84.00 KB");
    downloading.statusText = QStringLiteral("Downloading...");
    ChatMedia open = file(QStringLiteral("presentation.mp4"), MediaType::video);
    open.sizeLabel = QStringLiteral("18.40 MB");
    open.statusText = QStringLiteral("Open");
    ChatMedia processing = file(QStringLiteral("scan.png"), MediaType::image);
    processing.isProcessing = true;
    processing.sizeLabel = QStringLiteral("2.10 MB");
    ChatMedia failed = file(QStringLiteral("archive.zip"), MediaType::file);
    failed.error = QStringLiteral("File is too large");
    failed.statusText = QStringLiteral("File is too large");
    ChatMedia picture = file(QStringLiteral("photo.png"), MediaType::image);
    picture.url = QStringLiteral("assets/images/plumo/plumo9.png");
    ChatMedia pictureUploading = picture;
    pictureUploading.isUploading = true;
    pictureUploading.progress = 0.6;
    ChatMedia noUrl = file(QStringLiteral("incoming.jpg"), MediaType::image);
    ChatMedia insecureGif = ChatMedia::gif(QStringLiteral("http://media.example.com/party.gif"));
    return {
        withMedia(employee(), 1, { uploading }),
        withMedia(customer(), 2, { insecureGif }),
        withMedia(customer(), 3, { download }),
        withMedia(customer(), 4, { downloading }),
        withMedia(employee(), 5, { open }),
        withMedia(customer(), 6, { processing }),
        withMedia(employee(), 7, { failed }),
        withMedia(customer(), 8, { picture, pictureUploading }),
        withMedia(customer(), 9, { noUrl }),
        withMedia(employee(), 10, { picture }),
    };
}

QList<ChatMessage> autoclosedConversation()
{
    ChatMessage notice = text(customer(), 5, QStringLiteral("The dialog was closed automatically"));
    notice.customProperties = Json { { "isAutoclosed", true } };
    return { notice, text(employee(), 20, QStringLiteral("Glad I could help. Have a nice day!")),
        text(customer(), 25, QStringLiteral("Got it, thank you.")) };
}

QList<ChatMessage> smsConversation()
{
    return { text(employee(), 30, QStringLiteral("Your appointment is confirmed for Friday at 10:00.")),
        text(customer(), 45, QStringLiteral("Can I move my appointment?")) };
}

} // namespace

TELVANA_GALLERY_SCREENS(chat)
{
    gallery.add(QStringLiteral("chat_text"), [] { return chatSheet(textConversation()); });
    gallery.add(
        QStringLiteral("chat_media"), [] { return chatSheet(mediaConversation()); }, 1400);
    gallery.add(QStringLiteral("chat_autoclosed"), [] { return chatSheet(autoclosedConversation()); });
    gallery.add(QStringLiteral("chat_sms_empty"), [] { return chatSheet(smsConversation(), true); });
    gallery.add(QStringLiteral("chat_sms_near_limit"),
        [] { return chatSheet(smsConversation(), true, QStringLiteral("Reminder. ").repeated(91)); });
    gallery.add(QStringLiteral("chat_sms_over_limit"),
        [] { return chatSheet(smsConversation(), true, QStringLiteral("Reminder. ").repeated(92)); });
    gallery.add(QStringLiteral("chat_sms_unicode"),
        [] { return chatSheet(smsConversation(), true, QStringLiteral("Добрий день! Ваш запис підтверджено 😊")); });
    gallery.add(
        QStringLiteral("chat_emoji_open"), [] { return chatSheet(textConversation(), false, QString(), true); });
    gallery.add(QStringLiteral("chat_emoji_smileys"),
        [] { return chatSheet(textConversation(), false, QStringLiteral("Hi 👋"), true, 1); });
}
