// The dialog chat's pure rules: which chosen files are kept, and how the
// chat list service turns messages and their media states into the chat's
// records.
#include "bloc/messenger_dialog_chat/chat_list_service.h"
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_bloc.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_state.h"

#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Lets the sizes below be written as the limits are stated, for example 5 * MiB + 1 for one byte
// too many.
constexpr qint64 MiB = 1024 * 1024;

// Path and content stay empty and the size is merely stated, so a 26 MiB video costs no memory or
// disk.
PlatformFile file(const char *name, qint64 size)
{
    return PlatformFile { {}, QString::fromUtf8(name), size, {} };
}

QStringList names(const QList<PlatformFile> &files)
{
    QStringList out;
    for (const PlatformFile &f : files)
        out << f.name;
    return out;
}

QStringList texts(const QList<MessengerDialogSnackBarEvent> &notices)
{
    QStringList out;
    for (const auto &n : notices)
        out << n.message;
    return out;
}

} // namespace

TEST(MessengerDialogFiles, EachNewFileIsKeptOrRefusedByItsExtensionAndTheChannelLimit)
{
    // One file offered to one channel, and what should become of it. name appears in the trace of
    // a failing case.
    struct Case {
        const char *name;
        MessengerIntegrations channel;
        PlatformFile added;
        bool kept;
        const char *notice; // "" for none
        bool tooLarge;
    };
    // The pairs mark the edges: on telegram an image of exactly 5 MiB is kept and one byte more is
    // refused, while messenger takes 6 MiB. On SMS one byte is already too large and an empty file
    // passes. An unsupported extension is reported without the too-large flag.
    const std::vector<Case> cases = {
        { "upper-case JPG", MessengerIntegrations::telegram, file("photo.JPG", 100), true, "", false },
        { "7z archive is a file", MessengerIntegrations::telegram, file("backup.7z", 100), true, "", false },
        { "no dot", MessengerIntegrations::telegram, file("README", 100), false, "Unsupported file format", false },
        { "unknown extension", MessengerIntegrations::viber, file("tool.exe", 10), false, "Unsupported file format",
            false },
        { "6 MiB image on telegram", MessengerIntegrations::telegram, file("big.png", 6 * MiB), false,
            "File is too large", true },
        { "6 MiB image on messenger", MessengerIntegrations::messenger, file("big.png", 6 * MiB), true, "", false },
        { "exactly 5 MiB image on telegram", MessengerIntegrations::telegram, file("edge.png", 5 * MiB), true, "",
            false },
        { "5 MiB + 1 on telegram", MessengerIntegrations::telegram, file("edge.png", 5 * MiB + 1), false,
            "File is too large", true },
        { "any file on SMS", MessengerIntegrations::sms, file("a.txt", 1), false, "File is too large", true },
        { "empty file on SMS", MessengerIntegrations::sms, file("a.txt", 0), true, "", false },
        { "26 MiB video on viber", MessengerIntegrations::viber, file("clip.mp4", 26 * MiB), true, "", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One file is chosen beforehand, so a kept file gives two entries and a refused one leaves
        // the first untouched.
        const CheckedFiles checked = checkSelectedFiles({ file("kept.pdf", 10) }, { c.added }, c.channel);
        EXPECT_EQ(checked.files.size(), c.kept ? 2 : 1);
        EXPECT_EQ(checked.files.first().name, QStringLiteral("kept.pdf")); // earlier choices stay first
        EXPECT_EQ(checked.isFileSizeExceeded, c.tooLarge);
        if (QByteArray(c.notice).isEmpty()) {
            EXPECT_TRUE(checked.notices.isEmpty());
        } else {
            ASSERT_EQ(checked.notices.size(), 1);
            // Just the beginning is compared, which leaves the notice free to go on with details.
            EXPECT_TRUE(checked.notices[0].message.startsWith(QString::fromUtf8(c.notice)))
                << checked.notices[0].message.toStdString();
            EXPECT_EQ(checked.notices[0].type, MessengerDialogSnackBarType::alert);
        }
    }
}

// Covers the count limit with no files chosen before and with nine already there.
TEST(MessengerDialogFiles, TwelveFilesKeepTheFirstTenWithOneNotice)
{
    QList<PlatformFile> twelve;
    for (int i = 0; i < 12; ++i)
        twelve << file(QStringLiteral("f%1.txt").arg(i).toUtf8().constData(), 10);
    const CheckedFiles checked = checkSelectedFiles({}, twelve, MessengerIntegrations::chat);
    // The files f0 to f9 stay in order, and f10 and f11 are dropped.
    EXPECT_EQ(names(checked.files), names(twelve.mid(0, 10)));
    // Two files were dropped, but the user is told once and not once per file.
    ASSERT_EQ(checked.notices.size(), 1);
    EXPECT_TRUE(checked.notices[0].message.startsWith(QStringLiteral("Files count limit exceeded")));
    // The limit itself has to appear in the text.
    EXPECT_TRUE(checked.notices[0].message.contains(QStringLiteral("10")));

    // Already chosen files come first when the limit cuts.
    QList<PlatformFile> chosen;
    // Nine chosen files leave room for one more under the limit of ten, so x.txt is taken and
    // y.txt is not.
    for (int i = 0; i < 9; ++i)
        chosen << file(QStringLiteral("c%1.txt").arg(i).toUtf8().constData(), 10);
    const CheckedFiles more
        = checkSelectedFiles(chosen, { file("x.txt", 1), file("y.txt", 1) }, MessengerIntegrations::chat);
    EXPECT_EQ(more.files.size(), 10);
    EXPECT_EQ(more.files.last().name, QStringLiteral("x.txt"));
}

namespace
{

// Makes a message with the least the conversion reads. Tests add media, an error or the closed
// flag themselves.
MessengerDialogChatMessage message(const char *id, const char *text, MessengerDialogChatMessageDirection direction)
{
    MessengerDialogChatMessage m;
    m.id = QString::fromLatin1(id);
    m.text = QString::fromUtf8(text);
    // Written as the service writes it: a date and time with six decimals and no zone. The order
    // test relies on this exact value.
    m.timestamp.date = QStringLiteral("2026-12-17 09:30:00.000000");
    m.direction = direction;
    return m;
}

// The default status 1 is the ordinary case. The caption test also uses 0 for a file still
// processing and -1 for a server error.
MessengerDialogMedia media(const char *id, const char *fileName, qint64 status = 1)
{
    MessengerDialogMedia d;
    d.id = QString::fromLatin1(id);
    d.fileName = QString::fromUtf8(fileName);
    d.size = 2048;
    d.status = status;
    d.mimeType = MessengerMimeType::parse(QStringLiteral("application/pdf"));
    return d;
}

// Makes a media state as the media layer would report it. A status of nullopt means that no
// transfer is known for the file.
MediaStreamValue streamValue(
    const char *type, std::optional<TransferStatus> status, std::optional<MediaErrorType> error = {})
{
    MediaStreamValue v;
    v.files.media.type = QString::fromLatin1(type);
    v.taskStatus = status;
    v.errorType = error;
    return v;
}

} // namespace

TEST(ChatListConversion, MediaCaptionsFollowTheirTransferAndServerState)
{
    // The first four fields after the name are the inputs, and the rest is what the tile must
    // show.
    struct Case {
        const char *name;
        const char *type;
        std::optional<TransferStatus> transfer;
        qint64 serverStatus;
        std::optional<MessengerMessageError> messageError;
        const char *caption;
        bool needsDownload;
        bool failed;
        bool uploading;
    };
    // A tile's look depends on several inputs at once. With no transfer, a file offers a download
    // while an image shows Open. A running transfer sets uploading but still needs the download,
    // and a complete one clears both. Failures from the transfer, the server status or the message
    // error set an error and remove the download offer.
    const std::vector<Case> cases = {
        { "file not yet fetched", "file", std::nullopt, 1, std::nullopt, "Download", true, false, false },
        { "image never needs a download", "image", std::nullopt, 1, std::nullopt, "Open", false, false, false },
        { "file being fetched", "file", TransferStatus::running, 1, std::nullopt, "Downloading...", true, false, true },
        { "file fetched", "file", TransferStatus::complete, 1, std::nullopt, "Open", false, false, false },
        { "transfer failed", "file", TransferStatus::failed, 1, std::nullopt, "Failed", false, true, false },
        { "server processing", "video", std::nullopt, 0, std::nullopt, "Processing...", true, false, false },
        { "server error", "audio", std::nullopt, -1, std::nullopt, "Failed", false, true, false },
        { "too big on the server", "file", std::nullopt, 1, MessengerMessageError::tooBigFile, "File is too big", false,
            true, false },
        { "expired", "file", std::nullopt, 1, MessengerMessageError::expiredUrl, "File already loaded or timed out",
            false, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessengerDialogChatMessage m = message("m1", "", MessengerDialogChatMessageDirection::fromClient);
        m.media = QList<MessengerDialogMedia> { media("d1", "a.pdf", c.serverStatus) };
        m.error = c.messageError;
        // States are found by media id, so the key must equal the id given to media() above.
        ChatListService::MediaStates states { { QStringLiteral("d1"), streamValue(c.type, c.transfer) } };
        const QList<ChatMedia> out = ChatListService::toChatMedia(m, states);
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out[0].statusText.value_or(QString()), QString::fromUtf8(c.caption));
        EXPECT_EQ(out[0].needsDownload, c.needsDownload);
        // error is optional, and its mere presence marks a failed tile.
        EXPECT_EQ(out[0].error.has_value(), c.failed);
        EXPECT_EQ(out[0].isUploading, c.uploading);
        // The size label is filled in each case, failures included, as the media has a size of
        // 2048.
        EXPECT_EQ(out[0].sizeLabel.value_or(QString()).isEmpty(), false);
    }
}

TEST(ChatListConversion, AGzippedImageIsAnAnimatedSticker)
{
    // The two inputs are the media's file type and its MIME type, and lottie is the expected
    // result.
    struct Case {
        const char *fileType;
        const char *mime;
        bool lottie;
    };
    // Both conditions must hold: the type is image and the MIME type is exactly application/gzip.
    // Each of the other rows breaks one of them, including the close variants x-gzip and
    // image/gzip.
    const Case cases[] = {
        { "image", "application/gzip", true },
        { "image", "application/x-gzip", false },
        { "document", "application/gzip", false },
        { "image", "image/gzip", false },
        { "image", "image/webp", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fileType) + " " + c.mime);
        MessengerDialogChatMessage m = message("m1", "", MessengerDialogChatMessageDirection::fromClient);
        MessengerDialogMedia d = media("d1", "sticker.tgs");
        d.fileType = QString::fromLatin1(c.fileType);
        d.mimeType = MessengerMimeType::parse(QString::fromLatin1(c.mime));
        m.media = QList<MessengerDialogMedia> { d };
        // The reported state says image in each row, so the outcome can depend on nothing but the
        // message's own media fields.
        ChatListService::MediaStates states { { QStringLiteral("d1"), streamValue("image", std::nullopt) } };
        const QList<ChatMedia> out = ChatListService::toChatMedia(m, states);
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out[0].isLottie, c.lottie);
    }
}

// One conversion covers several rules at once, with three messages that each bring a different
// one.
TEST(ChatListConversion, MessagesKeepTheirOrderAuthorsIdsAndOnlyReportedMedia)
{
    auto manager = std::make_shared<const ChatUser>(ChatUser { QStringLiteral("vr-1") });
    auto client = std::make_shared<const ChatUser>(ChatUser { QStringLiteral("dlg-1"), QStringLiteral("Ann") });
    MessengerDialogChatMessage withMedia = message("m3", "", MessengerDialogChatMessageDirection::fromClient);
    // Two files are attached, but the states below report just one of them.
    withMedia.media = QList<MessengerDialogMedia> { media("known", "a.pdf"), media("unknown", "b.pdf") };
    MessengerDialogChatMessage closed = message("m2", "bye", MessengerDialogChatMessageDirection::fromClient);
    // The flag makes the message a closing notice, which replaces its own text "bye".
    closed.autoClosed = true;
    const QList<MessengerDialogChatMessage> messages = { withMedia, closed,
        message("m1", "https://example.com/cat.gif", MessengerDialogChatMessageDirection::fromManager) };
    const ChatListService::MediaStates states { { QStringLiteral("known"), streamValue("file", std::nullopt) } };
    const QList<ChatMessage> out = ChatListService::toChatMessages(messages, states, manager, client);
    ASSERT_EQ(out.size(), 3);
    // Shared pointers compare by address, so this checks that the message refers to the very user
    // object passed in.
    EXPECT_EQ(out[0].user, client);
    ASSERT_TRUE(out[0].hasMedia());
    EXPECT_EQ(out[0].medias->size(), 1); // the unreported media waits for its state
    EXPECT_EQ(out[0].customProperties["id"], "m3");
    EXPECT_EQ(out[1].text, QStringLiteral("Dialog was automatically closed due to no response from the client"));
    EXPECT_TRUE(out[1].isAutoclosed());
    // The direction picks the author: messages from the client get client, those from the manager
    // get manager.
    EXPECT_EQ(out[2].user, manager);
    EXPECT_TRUE(out[2].text.isEmpty()); // a GIF link shows as its picture
    ASSERT_TRUE(out[2].hasMedia());
    // The server's wall-clock text is UTC.
    EXPECT_EQ(out[2].createdAt, QDateTime(QDate(2026, 12, 17), QTime(9, 30), QTimeZone::utc()));

    // Without any media state, no media at all.
    const QList<ChatMessage> bare = ChatListService::toChatMessages({ withMedia }, {}, manager, client);
    // The message still has its two files, but an empty state map leaves it without a tile.
    EXPECT_FALSE(bare[0].hasMedia());
}

namespace
{

// Sets the process's zone for one scope.
class ZoneScope
{
public:
    // The old value is saved in the initializer, before the body overwrites the variable.
    explicit ZoneScope(const char *zone)
        : m_before(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps its own copy of the zone data, and tzset makes it read TZ again. The
        // destructor needs the same call after restoring.
        tzset();
    }
    ~ZoneScope()
    {
        // An unset variable reads as empty, so it is removed again and not set to an empty text.
        if (m_before.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_before);
        tzset();
    }

private:
    // TZ as it was before the scope began, empty if it was not set.
    QByteArray m_before;
};

} // namespace

// Shows the same instant through both routes, a message made on this machine and one read from the
// service's text, and expects the same local time.
TEST(ChatListConversion, AMessageShowsTheLocalTimeItWasSentInAnyZoneAndSeason)
{
    struct Case {
        const char *zone;
        QDateTime sent; // the instant
        const char *shown; // the local wall-clock time the chat must show
    };
    // Two instants half a year apart, so that each zone is tested with and without daylight saving
    // time.
    const QDateTime winter(QDate(2026, 1, 15), QTime(4, 13), QTimeZone::utc());
    const QDateTime summer(QDate(2026, 7, 15), QTime(3, 13), QTimeZone::utc());
    // Kyiv is two hours ahead of UTC in January and three in July, so 04:13 and 03:13 both show as
    // 06:13. New York is five and four hours behind, which gives 23:13 of the day before. Sydney
    // has its summer in January: eleven hours ahead gives 15:13, and ten in July gives 13:13.
    const std::vector<Case> cases = {
        { "Europe/Kyiv", winter, "06:13" },
        { "Europe/Kyiv", summer, "06:13" },
        { "America/New_York", winter, "23:13" },
        { "America/New_York", summer, "23:13" },
        { "Australia/Sydney", winter, "15:13" },
        { "Australia/Sydney", summer, "13:13" },
    };
    auto manager = std::make_shared<const ChatUser>(ChatUser { QStringLiteral("vr-1") });
    auto client = std::make_shared<const ChatUser>(ChatUser { QStringLiteral("dlg-1"), QStringLiteral("Ann") });
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.sent.toString(Qt::ISODate).toStdString());
        // The object needs a name so that it lasts for the whole round. The conversions to local
        // time below all depend on it, and the next round sets its own zone.
        const ZoneScope zone(c.zone);
        // Made on this machine, at local time.
        const MessengerDialogChatMessage local = MessengerDialogChatMessage::templateMessage(c.sent.toLocalTime());
        // The same instant as the service writes it.
        MessengerDialogChatMessage served = local;
        // zzz writes three digits of milliseconds and the zeros after it are literal, giving the
        // service's six decimals, as in 2026-01-15 04:13:00.000000. sent is in UTC, so the text is
        // too.
        served.timestamp.date = c.sent.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz000"));

        const QList<ChatMessage> out = ChatListService::toChatMessages({ local, served }, {}, manager, client);
        ASSERT_EQ(out.size(), 2);
        // QDateTime compares instants, so this holds whatever zone createdAt is expressed in.
        EXPECT_EQ(out[0].createdAt, c.sent);
        EXPECT_EQ(out[0].localCreatedAt().toString(QStringLiteral("HH:mm")), QString::fromUtf8(c.shown));
        // A service text wrongly read as local time would show 04:13 in the first case instead of
        // 06:13.
        EXPECT_EQ(out[1].localCreatedAt().toString(QStringLiteral("HH:mm")), QString::fromUtf8(c.shown));

        // The SMS chat reads the same stamps.
        SMSMessengerDialogChatLoadedState sms;
        sms.currentUser = manager;
        sms.clientUser = client;
        MessengerDialogChat dialog;
        dialog.messages = { local, served };
        sms.dialog = dialog;
        const QList<ChatMessage> smsOut = sms.getVelchatList();
        ASSERT_EQ(smsOut.size(), 2);
        EXPECT_EQ(smsOut[0].localCreatedAt().toString(QStringLiteral("HH:mm")), QString::fromUtf8(c.shown));
        EXPECT_EQ(smsOut[1].localCreatedAt().toString(QStringLiteral("HH:mm")), QString::fromUtf8(c.shown));
    }
}
