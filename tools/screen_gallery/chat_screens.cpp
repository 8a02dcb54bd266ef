// The chat surface: text, media in each state, the auto-closed notice, SMS
// mode near and over its limit, the emoji panel.
#include "chat/chat_view.h"
#include "chat/emoji_view.h"
#include "screen_gallery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace telvana;
using namespace telvana::chat;

namespace
{

// The static is built on the first call and lives to program exit. The current user and the
// employee messages of the sheets below all copy this one pointer, so a message and the signed-in
// user agree by pointer as well as by id.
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

// A fixed moment, used both to date the messages and as the clock of the message list. With the
// real time in either place, labels would drift from run to run and the screens could not be
// compared.
QDateTime now()
{
    return QDateTime(QDate(2026, 12, 17), QTime(12, 0));
}

// The time is counted back from now() in seconds, so 9 minutes ago gives 12:00 minus 540 seconds,
// which is 11:51. The other message builders go through here, so they share the same time base.
ChatMessage text(const ChatUserPtr &user, int minutesAgo, const QString &body)
{
    ChatMessage message;
    message.user = user;
    message.createdAt = now().addSecs(-60 * minutesAgo);
    message.text = body;
    return message;
}

// The body is left empty so that the media is the only content of the message.
ChatMessage withMedia(const ChatUserPtr &user, int minutesAgo, QList<ChatMedia> medias)
{
    ChatMessage message = text(user, minutesAgo, QString());
    message.medias = std::move(medias);
    return message;
}

// Sets only the name and type. The url, flags, labels and progress stay at their defaults, and the
// caller sets just the ones that make up the state it wants to show.
ChatMedia file(const QString &name, MediaType type)
{
    ChatMedia media;
    media.fileName = name;
    media.type = type;
    return media;
}

// The document and the view are children of the holder, so deleting the returned widget frees them
// too. The view takes its input text from the document, which is how a draft reaches it. The
// holder itself has no parent and belongs to the caller.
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
    // In SMS mode the attach and media tap callbacks stay unset, while the other mode gets empty
    // ones, so that the view sees them as present although they do nothing.
    if (!isSms) {
        args.onAttach = [] {};
        args.onTapMedia = [](const ChatMedia &) {};
    }
    // args is moved from here and must not be read afterwards. The document stays reachable
    // through its own pointer.
    auto *view = new ChatView(std::move(args), holder);
    view->chat()->messageList()->setClock(now);
    // The draft is set once the view exists, so it arrives as a change of the document, much as
    // typing would. With the default empty draft the field is left blank.
    document->setPlainText(draft);
    // The panel is opened before its category is picked, and emojiTab has no effect when emoji is
    // false.
    if (emoji) {
        view->toggleEmojiPanel();
        view->emojiView()->showCategory(emojiTab);
    }
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return holder;
}

// Newest message first, the order the other conversations here keep as well. The ages cross day
// borders: 26 hours back from noon on the 17th is 10:00 on the 16th, and nine days back is the
// 8th. The bodies also bring in an email address, a link without a scheme, a phone number, a line
// break and an emoji.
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
    // The download in progress is marked with the same isUploading flag as an upload. Only the
    // status text tells them apart, and progress is left unset here, unlike the 0.35 above.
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
    // The error text is repeated in statusText, so both fields carry the reason.
    failed.error = QStringLiteral("File is too large");
    failed.statusText = QStringLiteral("File is too large");
    ChatMedia picture = file(QStringLiteral("photo.png"), MediaType::image);
    picture.url = QStringLiteral("assets/images/plumo/plumo9.png");
    // Copied after the url is set, so both pictures have the same name and source and differ only
    // in the upload flag and progress. They share one message below, which also shows two media in
    // a single message.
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
    // The flag in the custom properties is what sets this message apart from an ordinary one from
    // the customer. Its text and sender alone would not.
    notice.customProperties = Json { { "isAutoclosed", true } };
    return { notice, text(employee(), 20, QStringLiteral("Glad I could help. Have a nice day!")),
        text(customer(), 25, QStringLiteral("Got it, thank you.")) };
}

QList<ChatMessage> smsConversation()
{
    return { text(employee(), 30, QStringLiteral("Your appointment is confirmed for Friday at 10:00.")),
        text(customer(), 45, QStringLiteral("Can I move my appointment?")) };
}

// A local sticker file: a pulsing yellow disc (Lottie JSON).
QString stickerFile()
{
    // Static, so the directory and the sticker in it last until the program exits and are then
    // removed. A local object would delete the file on return, before a view could play it.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sticker.json"));
    // The file is written on the first call only, and later calls return the same path. The inner
    // scope closes the file, and so flushes it, before the path is handed out.
    if (!QFile::exists(path)) {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        // The adjacent raw strings join into one JSON text. At 30 frames a second, 60 frames last
        // two seconds. The scale goes from 80 to 100 percent by frame 30 and back by frame 60, so
        // the 160 wide disc swings between 128 and 160 on a 200 wide canvas.
        out.write(R"({"v":"5.5.2","fr":30,"ip":0,"op":60,"w":200,"h":200,"layers":[{"ty":4,"ip":0,"op":60,"st":0,)"
                  R"("ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"p":{"a":0,"k":[100,100,0]},"a":{"a":0,"k":[0,0,0]},)"
                  R"("s":{"a":1,"k":[{"t":0,"s":[80,80,100],"e":[100,100,100],"i":{"x":[0.5],"y":[1]},)"
                  R"("o":{"x":[0.5],"y":[0]}},{"t":30,"s":[100,100,100],"e":[80,80,100],"i":{"x":[0.5],"y":[1]},)"
                  R"("o":{"x":[0.5],"y":[0]}},{"t":60}]}},"shapes":[{"ty":"el","p":{"a":0,"k":[0,0]},)"
                  R"("s":{"a":0,"k":[160,160]}},{"ty":"fl","c":{"a":0,"k":[1,0.76,0.03,1]},"o":{"a":0,"k":100}}]}]})");
    }
    return path;
}

// Stickers: played from their files on both sides, one that is no animation
// as its file row; a video/webm image as its file row.
QList<ChatMessage> stickerConversation()
{
    ChatMedia sticker = file(QStringLiteral("sticker.tgs"), MediaType::image);
    sticker.isLottie = true;
    sticker.url = stickerFile();
    // The copy keeps isLottie set and changes the url to a path where no sticker is expected. The
    // size and status text are there for the file row that takes the place of the animation.
    ChatMedia broken = sticker;
    broken.url = QDir::temp().filePath(QStringLiteral("no-such-sticker.tgs"));
    broken.sizeLabel = QStringLiteral("12.00 KB");
    broken.statusText = QStringLiteral("Open");
    ChatMedia webm = file(QStringLiteral("sticker.webm"), MediaType::image);
    webm.url = QDir::temp().filePath(QStringLiteral("sticker.webm"));
    // The media type says image while the MIME type says video, and this mismatch is the case
    // being shown.
    webm.mimeType = ChatMimeType { MediaType::video, QStringLiteral("webm") };
    webm.sizeLabel = QStringLiteral("96.00 KB");
    webm.statusText = QStringLiteral("Open");
    return { withMedia(employee(), 1, { sticker }), withMedia(customer(), 2, { sticker }),
        withMedia(customer(), 3, { broken }), withMedia(customer(), 4, { webm }) };
}

} // namespace

TELVANA_GALLERY_SCREENS(chat)
{
    gallery.add(QStringLiteral("chat_text"), [] { return chatSheet(textConversation()); });
    gallery.add(
        QStringLiteral("chat_media"), [] { return chatSheet(mediaConversation()); }, 1400);
    gallery.add(
        QStringLiteral("chat_stickers"), [] { return chatSheet(stickerConversation()); }, 900);
    gallery.add(QStringLiteral("chat_autoclosed"), [] { return chatSheet(autoclosedConversation()); });
    gallery.add(QStringLiteral("chat_sms_empty"), [] { return chatSheet(smsConversation(), true); });
    // The phrase is 10 characters long, so 91 repeats make 910. Joined 7-bit SMS parts hold 153
    // characters each and six of them hold 918, so this text still fits in six.
    gallery.add(QStringLiteral("chat_sms_near_limit"),
        [] { return chatSheet(smsConversation(), true, QStringLiteral("Reminder. ").repeated(91)); });
    // One more repeat makes 920 characters, two past the 918 that six parts hold.
    gallery.add(QStringLiteral("chat_sms_over_limit"),
        [] { return chatSheet(smsConversation(), true, QStringLiteral("Reminder. ").repeated(92)); });
    // Cyrillic letters and emoji are outside the 7-bit SMS alphabet, so this text needs 16-bit
    // coding, where a single message holds 70 units instead of 160. It takes 38, the emoji
    // counting as two.
    gallery.add(QStringLiteral("chat_sms_unicode"),
        [] { return chatSheet(smsConversation(), true, QStringLiteral("Добрий день! Ваш запис підтверджено 😊")); });
    gallery.add(
        QStringLiteral("chat_emoji_open"), [] { return chatSheet(textConversation(), false, QString(), true); });
    gallery.add(QStringLiteral("chat_emoji_smileys"),
        [] { return chatSheet(textConversation(), false, QStringLiteral("Hi 👋"), true, 1); });
}
