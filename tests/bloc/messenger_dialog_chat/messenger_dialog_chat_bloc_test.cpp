// One open dialog against the simulator's dialog histories and media storage,
// with the events WebSocket and the real media layer.
#include "messenger_dialog_chat_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Pages back through the chat list's oldest message until the first one.
int pageToTheStart(DialogChatFixture &f)
{
    // The limit of 10 ends the loop even if the last-page flag is never set. The caller's check of
    // the returned count then fails, and the test does not hang.
    int pages = 0;
    while (!f.loaded()->dialog.isLastMessages && pages < 10) {
        // Ids run newest first, so the last one is the oldest message shown and marks where the
        // next page begins. The list must not be empty here, which open() ensures by waiting for
        // chat messages.
        const QString oldest = f.chatIds().last();
        MessengerDialogCompleter completer;
        // Taken before the event is added, so that growth can be measured against it.
        const qsizetype before = f.loaded()->chatMessages.size();
        f.chat->add(MessengerDialogLoadMoreEvent { oldest, completer });
        // The completer and the state are awaited separately, because a completed request alone
        // does not show that the chat list has grown. Without the second wait the next round could
        // ask again from the same oldest id.
        EXPECT_TRUE(coreWaitUntil([&] { return completer.isCompleted(); }));
        EXPECT_TRUE(coreWaitUntil([&] { return f.loaded() && f.loaded()->chatMessages.size() > before; }));
        ++pages;
    }
    return pages;
}

// Writes content to a file in its own subfolder and returns the full path. The subfolder lets two
// files share a name, as in one/report.pdf and two/report.pdf.
QString writeFile(QTemporaryDir &dir, const QString &subfolder, const QString &name, const QByteArray &content)
{
    // QFile does not create missing folders when it opens a file for writing, so the subfolder has
    // to exist first.
    QDir().mkpath(dir.filePath(subfolder));
    const QString path = dir.filePath(subfolder + QLatin1Char('/') + name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    // The QFile goes out of scope on return, which flushes and closes it, so the caller gets a
    // path whose content is complete.
    return path;
}

} // namespace

// Compares three views of one history: the dialog's messages, the chat list made from them and the
// simulator's own record. The failing page comes last because it replaces the loaded state.
TEST(MessengerDialogChatBloc, OpensTheNewestPageAndPagesBackToTheFirstMessage)
{
    DialogChatFixture f;
    f.open(QStringLiteral("dlg-history"));
    // One page is 25 messages, and older ones remain, so the last-page flag is still false.
    EXPECT_EQ(f.loaded()->dialog.messages.size(), 25);
    EXPECT_FALSE(f.loaded()->dialog.isLastMessages);
    EXPECT_EQ(f.loaded()->dialog.fio, QStringLiteral("Olena Kravets"));
    EXPECT_EQ(f.loaded()->user, f.chat->manager());

    // Two further pages reach the first message, so this history spans three pages, the opening
    // one included.
    EXPECT_EQ(pageToTheStart(f), 2);
    EXPECT_TRUE(f.loaded()->dialog.isLastMessages);
    // Every message once, newest first, as the service holds them.
    EXPECT_EQ(f.shownIds(), f.serverIds(QStringLiteral("dlg-history")));
    // The chat list can trail the dialog's messages, so their agreement is waited for and not
    // checked at once. The ids are printed if it never comes.
    ASSERT_TRUE(coreWaitUntil([&] { return f.chatIds() == f.shownIds(); })) << f.chatIds().join(u',').toStdString();

    // A failed page still completes the caller's wait and shows the error.
    f.sim.script({ { "method", "getClientHistoryMessages" }, { "times", 1 },
        { "error", { { "code", -32000 }, { "message", "History unavailable" } } } });
    // A fresh completer is needed, since completion is what the wait below looks for.
    MessengerDialogCompleter completer;
    f.chat->add(MessengerDialogLoadMoreEvent { f.chatIds().last(), completer });
    ASSERT_TRUE(coreWaitUntil([&] { return completer.isCompleted(); }));
    // From here on loaded() returns null, because the state holds the error alternative. Code
    // added below must not dereference it without a new load.
    EXPECT_TRUE(std::holds_alternative<MessengerDialogErrorState>(f.chat->state()));
    EXPECT_FALSE(f.snackTexts().isEmpty());
}

// Messages are made to arrive in the simulator after the dialog is open, and the ids it returns
// are then looked for at the front of the lists.
TEST(MessengerDialogChatBloc, ClientMessagesPushedLiveAppearOnceAndInOrder)
{
    DialogChatFixture f;
    const QString dialog = QStringLiteral("dlg-history");
    f.open(dialog);
    // This snapshot is the tail that later checks expect unchanged behind the new ids.
    const QStringList before = f.shownIds();

    const Json one = f.sim.control("POST", QStringLiteral("history/arrive"),
        Json { { "dialogId", "dlg-history" }, { "texts", { "Are you there?" } } });
    const QString first = QString::fromStdString(one["messageIds"][0].get<std::string>());
    // value(0) gives an empty string when the list is empty, so polling is harmless while no chat
    // is loaded.
    ASSERT_TRUE(coreWaitUntil([&] { return f.chatIds().value(0) == first; }));
    EXPECT_EQ(f.shownIds(), QStringList { first } + before);

    // Three new messages in one event, after two it repeats: all three, the
    // last one newest, and nothing twice.
    const Json three = f.sim.control("POST", QStringLiteral("history/arrive"),
        Json { { "dialogId", "dlg-history" }, { "texts", { "One", "Two", "Three" } }, { "repeat", 2 } });
    // The simulator lists the ids in sending order, while the chat shows the newest first.
    // Prepending turns One, Two, Three into Three, Two, One.
    QStringList added;
    for (const Json &id : three["messageIds"])
        added.prepend(QString::fromStdString(id.get<std::string>()));
    ASSERT_TRUE(coreWaitUntil([&] { return f.chatIds().mid(0, 3) == added; })) << f.chatIds().join(u',').toStdString();
    // The complete expected order is the three new ids, then the single earlier one, then the
    // opening page. A repeated message shown twice would make the lists differ.
    EXPECT_EQ(f.shownIds(), added + QStringList { first } + before);
    EXPECT_EQ(f.chatIds(), f.shownIds());
    EXPECT_EQ(f.loaded()->chatMessages[0].text, QStringLiteral("Three"));

    // Another dialog's messages change nothing here.
    f.sim.control(
        "POST", QStringLiteral("history/arrive"), Json { { "dialogId", "dlg-media" }, { "texts", { "elsewhere" } } });
    // There is no change to wait for when nothing should happen, so a fixed pause gives a wrong
    // update time to appear.
    f.idle(300);
    // Three messages, plus the one before them, plus the opening page: a fourth new entry would
    // mean the other dialog leaked in.
    EXPECT_EQ(f.shownIds().size(), added.size() + 1 + before.size());
}

// Follows a sent text from the event to the simulator and back as an echo, then makes two sends
// fail, one in normal mode and one in template mode.
TEST(MessengerDialogChatBloc, ASentTextIsShownOnceAndItsEchoIsMatched)
{
    DialogChatFixture f;
    f.open(QStringLiteral("dlg-history"));
    // Read before sending, so the check below can expect exactly one more message.
    const qsizetype before = f.loaded()->dialog.messages.size();
    f.chat->add(MessengerDialogSendTextMessageEvent { QStringLiteral("   ") }); // blanks only: nothing
    // The surrounding blanks are cut before sending: the simulator and the dialog both hold the
    // text without them.
    f.chat->add(MessengerDialogSendTextMessageEvent { QStringLiteral("  Your order ships today  ") });
    // The blank text was queued first, so a single entry holding the second text also shows that
    // the blank one was not sent.
    ASSERT_TRUE(coreWaitUntil([&] { return f.history(QStringLiteral("dlg-history"))["sent"].size() == 1; }));
    EXPECT_EQ(f.history(QStringLiteral("dlg-history"))["sent"][0], "Your order ships today");
    EXPECT_EQ(f.lastParamsOf("sendMessage")["dialogSessionId"], f.chat->sessionId().toStdString());
    // The echo came back on the messenger channel and was skipped.
    f.idle(500);
    // An unmatched echo would add a second copy and make this before + 2.
    EXPECT_EQ(f.loaded()->dialog.messages.size(), before + 1);
    EXPECT_EQ(f.loaded()->dialog.messages[0].text, QStringLiteral("Your order ships today"));
    // The chat list is counted as well as the dialog's messages, since a duplicate could show in
    // either. Each comparison adds 0 or 1.
    int shown = 0;
    for (const ChatMessage &m : f.loaded()->chatMessages)
        shown += m.text == u"Your order ships today";
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(f.snackTexts().isEmpty());

    // A refused send reports the failure and reloads the dialog, whose newest
    // page no longer holds the message; so does a send in template mode.
    for (bool templates : { false, true }) {
        SCOPED_TRACE(templates ? "template mode" : "normal");
        // The mode is switched on in the second round. The wait makes sure the send below runs
        // with templates active.
        if (templates) {
            f.chat->add(MessengerDialogUseTemplatesEvent { true });
            ASSERT_TRUE(coreWaitUntil([&] { return f.loaded() && f.loaded()->isUsingTemplates; }));
        }
        // Earlier rounds leave their notices in the list, so a new failure is recognised by growth
        // and not by a fixed count.
        const qsizetype snacks = f.snackTexts().size();
        // The reply is a normal result of false, not an error object, and it has to count as a
        // failed send too.
        f.sim.script({ { "method", "sendMessage" }, { "times", 1 }, { "result", false } });
        f.chat->add(MessengerDialogSendTextMessageEvent { QStringLiteral("Not delivered") });
        ASSERT_TRUE(coreWaitUntil([&] { return f.snackTexts().size() > snacks; }));
        EXPECT_EQ(f.snackTexts().last(), QStringLiteral("Failed to send message"));
        // loaded() can be null while the dialog reloads, so it is tested before the newest message
        // is read.
        ASSERT_TRUE(
            coreWaitUntil([&] { return f.loaded() && f.loaded()->dialog.messages[0].text != u"Not delivered"; }));
    }
}

// Both picked files are called report.pdf, so an upload that identified its file by name alone
// would send the wrong bytes. A third file exists only in memory.
TEST(MessengerDialogChatBloc, TwoFilesOfTheSameNameUploadTheirOwnContent)
{
    DialogChatFixture f;
    f.open(QStringLiteral("dlg-history"));
    QTemporaryDir picked;
    // Different letters and lengths keep the contents apart: a body holding 5000 B's cannot
    // contain the run of 3000 A's.
    const QByteArray first(3000, 'A');
    const QByteArray second(5000, 'B');
    const QString a = writeFile(picked, QStringLiteral("one"), QStringLiteral("report.pdf"), first);
    const QString b = writeFile(picked, QStringLiteral("two"), QStringLiteral("report.pdf"), second);
    const qsizetype before = f.loaded()->dialog.messages.size();

    f.chat->add(MessengerDialogSendMediaMessageEvent {
        { PlatformFile { a, QStringLiteral("report.pdf"), first.size(), {} } } });
    // Waiting for the first upload before sending more fixes it as bodies[0]. The later checks
    // rely on that position.
    ASSERT_TRUE(coreWaitUntil([&] { return f.uploadBodies().size() == 1; }));
    // One event carries two files: the second report.pdf by path, and a picture without a path
    // whose four bytes are passed directly.
    f.chat->add(
        MessengerDialogSendMediaMessageEvent { { PlatformFile { b, QStringLiteral("report.pdf"), second.size(), {} },
            PlatformFile { {}, QStringLiteral("dropped.png"), 4, QByteArray("\x89PNG", 4) } } });
    ASSERT_TRUE(coreWaitUntil([&] { return f.uploadBodies().size() == 3; }));
    const QList<QByteArray> bodies = f.uploadBodies();
    EXPECT_TRUE(bodies[0].contains(first));
    // The two uploads of one event may arrive in either order, so the second report is accepted at
    // index 1 or 2.
    EXPECT_TRUE(bodies[1].contains(second) || bodies[2].contains(second));
    EXPECT_FALSE(bodies[1].contains(first) || bodies[2].contains(first));

    // One local message per file in front, the last file's first.
    ASSERT_TRUE(coreWaitUntil([&] { return f.loaded() && f.loaded()->dialog.messages.size() == before + 3; }));
    // This refers into the current state, so no wait or new event belongs between here and the
    // last use of messages.
    const auto &messages = f.loaded()->dialog.messages;
    // The second event's files stand at 0 and 1 in reverse order, dropped.png before report.pdf,
    // which leaves the first report.pdf at 2.
    EXPECT_EQ(messages[0].media->first().fileName, QStringLiteral("dropped.png"));
    // The picked file carried just a name, a size and bytes, so the image type was worked out by
    // the program.
    EXPECT_EQ(messages[0].media->first().fileType, QStringLiteral("image"));
    EXPECT_EQ(messages[1].media->first().fileName, QStringLiteral("report.pdf"));
    // The ids must differ because tiles are looked up by media id.
    EXPECT_NE(messages[0].media->first().id, messages[1].media->first().id);
    // Sending leaves no chosen files behind for the next message.
    EXPECT_TRUE(f.loaded()->files.isEmpty());
}

// Covers both ways a file is fetched: the picture on its own, and the large file through request,
// cancel and a second request.
TEST(MessengerDialogChatBloc, ImagesDownloadByThemselvesAndALargeFileOnRequestAfterACancel)
{
    DialogChatFixture f;
    f.open(QStringLiteral("dlg-media"), {}, MessengerIntegrations::viber);
    // The picture arrives without being asked and its tile shows it.
    ASSERT_TRUE(coreWaitUntil([&] {
        // The url is a path on disk once the file is fetched, so its existence is checked as well
        // as the tile's flags.
        const auto image = f.tile(QStringLiteral("dlg-media-image"));
        return image && image->url && QFileInfo::exists(*image->url) && !image->isUploading;
    }));
    EXPECT_EQ(f.tile(QStringLiteral("dlg-media-image"))->statusText, QStringLiteral("Open"));

    // The large file waits for the manager.
    ASSERT_TRUE(coreWaitUntil([&] { return f.tile(QStringLiteral("dlg-media-large")).has_value(); }));
    EXPECT_TRUE(f.tile(QStringLiteral("dlg-media-large"))->needsDownload);
    EXPECT_EQ(f.tile(QStringLiteral("dlg-media-large"))->statusText, QStringLiteral("Download"));
    // A copy, because the state is replaced while the download runs and a reference into it would
    // not last.
    const MessengerDialogMedia large = f.loaded()->dialog.messages[0].media->first();
    ASSERT_EQ(large.id, QStringLiteral("dlg-media-large"));

    f.chat->add(MessengerDialogDownloadFileEvent { large });
    // The cancel must meet a running transfer, so the test waits for it to begin. isUploading is
    // also set while a file is being downloaded.
    ASSERT_TRUE(coreWaitUntil([&] {
        const auto tile = f.tile(large.id);
        return tile && tile->isUploading;
    }));
    f.chat->add(MessengerDialogCancelDownloadEvent { large });
    f.chat->add(MessengerDialogCancelDownloadEvent { large }); // a second cancel while the first runs: nothing
    ASSERT_TRUE(coreWaitUntil([&] {
        const auto tile = f.tile(large.id);
        return tile && !tile->isUploading;
    }));
    // A short pause lets the two cancels settle before the same file is requested again.
    f.idle(200);
    f.chat->add(MessengerDialogDownloadFileEvent { large });
    // The size on disk is compared with the announced size, so a partly written file does not
    // pass. The longer limit allows for the large transfer.
    ASSERT_TRUE(coreWaitUntil(
        [&] {
            const auto tile = f.tile(large.id);
            return tile && tile->url && QFileInfo(*tile->url).size() == large.size && !tile->needsDownload;
        },
        30000));
    EXPECT_EQ(f.tile(large.id)->statusText, QStringLiteral("Open"));
}

// The first upload is refused, then a pushed failure event leads to the retry. The tile is
// followed by its media id, which equals the last part of the upload address.
TEST(MessengerDialogChatBloc, AFailedUploadShowsTheFailureAndIsRetried)
{
    DialogChatFixture f;
    f.open(QStringLiteral("dlg-history"));
    QTemporaryDir picked;
    const QByteArray content(2048, 'Z');
    const QString path = writeFile(picked, QStringLiteral("p"), QStringLiteral("price.txt"), content);
    // The next upload address is dlg-history-upl-1; its first upload is refused.
    f.sim.script({ { "path", "/storage/upload/dlg-history-upl-1" }, { "times", 1 }, { "status", 400 },
        { "body", { { "error", { { "description", "Uploaded file is too big" } } } } } });
    f.chat->add(MessengerDialogSendMediaMessageEvent {
        { PlatformFile { path, QStringLiteral("price.txt"), content.size(), {} } } });
    // On a timeout the number of uploads received is printed, which tells a missing request from a
    // missing error.
    ASSERT_TRUE(coreWaitUntil([&] {
        const auto tile = f.tile(QStringLiteral("dlg-history-upl-1"));
        return tile && tile->error.has_value();
    })) << f.uploadBodies().size();
    EXPECT_EQ(f.tile(QStringLiteral("dlg-history-upl-1"))->statusText, QStringLiteral("Failed"));

    // The service records the message with the file still processing and
    // reports the failed media: the dialog reloads and the upload is retried.
    f.sim.control("POST", QStringLiteral("history/media-message"),
        Json { { "dialogId", "dlg-history" }, { "mediaId", "dlg-history-upl-1" }, { "fileName", "price.txt" },
            { "status", 0 } });
    // This goes out on the channel whose opening the fixture waits for in its constructor, so the
    // event has a listener.
    f.push(QStringLiteral("/chat/vrok-77"),
        Json { { "id", "dlg-history-upl-1" }, { "dialog_id", "dlg-history" },
            { "eventid", "message_media_download_fail" }, { "type", "file" }, { "file_name", "price.txt" } });
    // The reload can show the tile without its error before the retried
    // upload has started: wait for the second upload to finish.
    ASSERT_TRUE(coreWaitUntil([&] {
        const auto tile = f.tile(QStringLiteral("dlg-history-upl-1"));
        return f.uploadBodies().size() >= 2 && tile && !tile->error && !tile->isUploading;
    })) << f.uploadBodies().size();
    const QList<QByteArray> bodies = f.uploadBodies();
    // Exactly two bodies: the refused upload and one retry. A third would mean the file was sent
    // again without need.
    ASSERT_EQ(bodies.size(), 2);
    // The retry must carry the file's full content again, not an empty body.
    EXPECT_TRUE(bodies[1].contains(content));
}

// The first history request fails by script, and a plain load event then has to do what the start
// could not.
TEST(MessengerDialogChatBloc, AFailedStartRecoversOnTheNextLoad)
{
    DialogChatFixture f;
    f.sim.script({ { "method", "getClientHistoryMessages" }, { "times", 1 },
        { "error", { { "code", -32000 }, { "message", "Dialog not found" } } } });
    // Opened without starting, because open() would otherwise wait for chat messages that the
    // scripted error prevents.
    f.open(QStringLiteral("dlg-history"), {}, MessengerIntegrations::telegram, false);
    f.chat->add(MessengerDialogStartEvent {});
    ASSERT_TRUE(coreWaitUntil([&] { return std::holds_alternative<MessengerDialogErrorState>(f.chat->state()); }));
    // No chat list service exists after a failed first load, so callers have to expect null here.
    EXPECT_EQ(f.chat->chatListService(), nullptr);
    EXPECT_EQ(f.snackTexts().size(), 1);
    // The error page's Reload: the page loads, the service is made, the chat shows.
    f.chat->add(MessengerDialogLoadEvent {});
    // The chat list and not just the dialog is checked, since it shows that the service was made
    // and has delivered its 25 messages.
    ASSERT_TRUE(coreWaitUntil([&] { return f.loaded() && f.loaded()->chatMessages.size() == 25; }));
    ASSERT_NE(f.chat->chatListService(), nullptr);
    // Paging and live messages work as after a good start.
    const Json one = f.sim.control(
        "POST", QStringLiteral("history/arrive"), Json { { "dialogId", "dlg-history" }, { "texts", { "Hi again" } } });
    ASSERT_TRUE(coreWaitUntil(
        [&] { return f.chatIds().value(0) == QString::fromStdString(one["messageIds"][0].get<std::string>()); }));
}

// Each event is followed to the request it causes, and the parameters are read from what the
// simulator received.
TEST(MessengerDialogChatBloc, RequestsToTheClientAndTheCrmReachTheService)
{
    DialogChatFixture f;
    f.open(QStringLiteral("dlg-history"));
    f.chat->add(MessengerDialogRequestPhoneNumberEvent { QStringLiteral(" ") }); // blank: nothing
    f.chat->add(MessengerDialogRequestPhoneNumberEvent { QStringLiteral("Please share your phone") });
    // A count of exactly 1 covers both events: the blank text before it caused no request.
    ASSERT_TRUE(coreWaitUntil([&] { return f.requestsOf("requestPhoneNumber") == 1; }));
    EXPECT_EQ(f.lastParamsOf("requestPhoneNumber")["text"], "Please share your phone");

    f.chat->add(MessengerDialogRequestContactDetailsEvent {});
    ASSERT_TRUE(coreWaitUntil([&] { return f.loaded() && f.loaded()->isSuccessRequestContactDetails; }));
    EXPECT_EQ(f.requestsOf("requestNeedIntroduce"), 1);
    // The dialog has a name, so no notice.
    EXPECT_FALSE(f.snackTexts().contains(QStringLiteral("The contact request has been successfully sent")));

    // Carries an id, a channel and a client id but no name or phone. The phone travels in the
    // event itself.
    MessengerDialog listDialog;
    listDialog.id = QStringLiteral("dlg-history");
    listDialog.integrationName = QStringLiteral("telegram");
    listDialog.googleClientId = QStringLiteral("GA1.2.3");
    f.chat->add(MessengerDialogCreateEntityInCRMEvent { listDialog, QStringLiteral("380671234567") });
    ASSERT_TRUE(coreWaitUntil([&] { return f.loaded() && f.loaded()->isSuccessCreateEntityInCrm; }));
    EXPECT_EQ(f.lastParamsOf("fillUpMessengerData")["phone"], "380671234567");
    // listDialog has no name set, and the one sent matches the name of the dialog that is open.
    EXPECT_EQ(f.lastParamsOf("fillUpMessengerData")["fio"], "Olena Kravets");
    EXPECT_TRUE(f.snackTexts().contains(QStringLiteral("Data successfully sent")));

    // A phone the client shares reloads the dialog with it.
    f.sim.control("POST", QStringLiteral("history/share-phone"),
        Json { { "dialogId", "dlg-history" }, { "phone", "380509998877" } });
    ASSERT_TRUE(coreWaitUntil([&] { return f.loaded() && f.loaded()->dialog.phone == u"380509998877"; }));
}

// Works on the list of chosen files alone: adding, refusing, removing by index and clearing when
// the popup closes.
TEST(MessengerDialogChatBloc, ChosenFilesOpenThePopupOnceAndAreRemovedByIndex)
{
    DialogChatFixture f;
    f.open(QStringLiteral("dlg-history"));
    // The test creates nothing at these paths. Acceptance here depends on the file names and
    // sizes.
    const PlatformFile pdf { QStringLiteral("/tmp/a.pdf"), QStringLiteral("a.pdf"), 100, {} };
    const PlatformFile exe { QStringLiteral("/tmp/b.exe"), QStringLiteral("b.exe"), 100, {} };
    f.chat->add(MessengerDialogFilesAddedEvent { { exe }, AttachmentsType::files });
    // The same file three times gives three entries, so chosen files are not merged by path or
    // name.
    f.chat->add(MessengerDialogFilesAddedEvent { { pdf, pdf, pdf }, AttachmentsType::files });
    ASSERT_TRUE(coreWaitUntil([&] { return f.loaded() && f.loaded()->files.size() == 3; }));
    EXPECT_EQ(f.snackTexts(), QStringList { QStringLiteral("Unsupported file format") });
    EXPECT_EQ(f.noticesOf<MessengerDialogShowMediaPopupEvent>().size(), 1); // refused files opened nothing
    // Index 5 is outside the three entries and is ignored. Index 1 then removes one, leaving two.
    f.chat->add(MessengerDialogFileRemovedEvent { 5 });
    f.chat->add(MessengerDialogFileRemovedEvent { 1 });
    ASSERT_TRUE(coreWaitUntil([&] { return f.loaded()->files.size() == 2; }));
    f.chat->add(MessengerDialogMediaPopupClosedEvent {});
    // Closing the popup clears the attachment type along with the files, so the next choice starts
    // afresh.
    ASSERT_TRUE(coreWaitUntil([&] { return f.loaded()->files.isEmpty() && !f.loaded()->attachmentsType; }));
}
