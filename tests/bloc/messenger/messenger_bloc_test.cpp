// The dialog list against the in-process simulator: its dialog queue and
// open dialogs as state, the server's dialog events on the events WebSocket
// through the core state object's core-event stream, and the stored media of
// the messenger in a media database of the test's own.

#include "bloc/core/core_fixture.h"
#include "bloc/messenger/messenger_bloc.h"
#include "data_providers/media/media_test_support.h"
#include "data_providers/taskbar/launcher_entry_badge.h"
#include "data_providers/taskbar/windows_notification_taskbar.h"
#include "repositories/media_repository.h"

#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Keeps the order of the dialogs, which the comparison with the reversed server list relies on.
QStringList idsOf(const QList<MessengerDialog> &dialogs)
{
    QStringList ids;
    for (const MessengerDialog &d : dialogs)
        ids << d.id;
    return ids;
}

// The core state object over the simulator, the media store, and the list.
struct ListFixture : CoreFixture {
    // A user without a vrokId can be passed in to test the list for someone who has no messenger
    // id.
    explicit ListFixture(std::optional<User> stored = coreTestUser())
        : CoreFixture(stored)
    {
        // The connection name was never connected to a bus, so the badge cannot reach the desktop
        // the tests run on.
        taskbar = std::make_unique<NotificationTaskbarRepository>(std::make_unique<WindowsNotificationTaskbar>(
            std::make_unique<LauncherEntryBadge>(QDBusConnection(QStringLiteral("not-connected"))), nullptr));
        online = true;
        build();
        // Server events arrive only over an open channel, so the constructor waits for the one of
        // project 4021 before a test can trigger any.
        EXPECT_TRUE(coreWaitUntil([this] { return channelOpen(QStringLiteral("/notify/4021")); }));
        mediaUser = stored ? stored->vrokId : std::nullopt;
        mediaRepository = std::make_unique<MediaRepository>(
            [this] { return mediaUser; }, std::make_unique<DesktopMediaDataProvider>(mediaOptions()));
    }
    // The list goes first: its subscriptions write into states and notices, which as later members
    // would otherwise be destroyed before it. It also uses the media repository, which is
    // therefore disposed of afterwards. A test may have closed the list itself, hence the isClosed
    // check.
    ~ListFixture()
    {
        if (list && !list->isClosed())
            waitOrThrow(list->close());
        list.reset();
        mediaRepository->dispose();
        media.drain();
    }

    // The repository shares database, transfers and folders with the media fixture, so a test can
    // store files through the one and look for them through the other.
    MediaDataProviderOptions mediaOptions()
    {
        MediaDataProviderOptions options;
        options.database = media.database.get();
        options.transfers = media.transfers.get();
        options.mediaFolder = media.provider->mediaFolder();
        options.downloadsFolder = media.provider->downloadsFolder();
        options.storageUrl = media.sim.url(QStringLiteral("/storage")).toString();
        options.mediaUrl = media.sim.url(QStringLiteral("/media")).toString();
        return options;
    }

    // Subscribes before the first load, so that passing states are recorded too. With load set to
    // false no load event is sent, which lets a test prepare scripted answers or request counts
    // first, or use a user for whom the loaded state never comes.
    MessengerBloc &start(bool load = true)
    {
        list = createBloc<MessengerBloc>(
            *userRepository, *messenger, *mediaRepository, *events, *bloc, lifecycle, internet);
        list->subscribe(&context, [this](const MessengerState &s) { states << s; });
        list->subscribePresentation(&context, [this](const MessengerPresentationEvent &e) { notices << e; });
        if (load) {
            list->add(MessengerLoadEvent {});
            EXPECT_TRUE(coreWaitUntil([this] { return loaded() != nullptr; }));
        }
        return *list;
    }

    // Null in any state but the loaded one. Tests call it afresh instead of keeping the pointer,
    // since a new state may replace the one it points into.
    const MessengerLoadedState *loaded() const { return loadedMessenger(list->state()); }
    // An empty result means either no open dialogs or a state other than loaded.
    QStringList shownIds() const { return loaded() ? idsOf(loaded()->openedDialogs) : QStringList {}; }
    // Gives -1 when there is no entry under index 0, which keeps "not set" apart from a count of
    // 0.
    int badge() const { return bloc->state().navigationMenuNotifyValues.value(0, -1); }
    Json serverState() { return sim.control("POST", QStringLiteral("dialogs/state")); }
    QStringList serverOpenIds()
    {
        QStringList ids;
        // Kept in a variable because the loop runs over a part of it; looping over
        // serverState()["opened"] directly could leave the loop with a reference into a destroyed
        // temporary.
        const Json state = serverState();
        for (const Json &d : state["opened"])
            ids << QString::fromStdString(d["id"].get<std::string>());
        return ids;
    }

    // Stores one downloaded picture for the dialog, as the chat would.
    void storeMedia(const QString &dialogId)
    {
        // Both ids derive from the dialog id: for dialog "x" the file is "img-x" in message "m-x",
        // so a test can count the requests for /storage/file/img-x. The file is seeded before it
        // is requested, and the caller has to wait for the download to end.
        const QString mediaId = QStringLiteral("img-") + dialogId;
        media.seed(mediaId, QStringLiteral("m-") + dialogId, 64);
        mediaRepository->requestMediaFiles(dialogId,
            { MediaFixture::message(QStringLiteral("m-") + dialogId,
                { MediaFixture::mediaItem(mediaId, QStringLiteral("a.png"), QStringLiteral("image")) }) });
    }
    QStringList storedDialogs() { return waitOrThrow(mediaRepository->getUsersAllDialogIds()); }

    // Owns the database and the transfers that the media repository holds as plain pointers, so it
    // must stay declared before the repository in order to be destroyed after it.
    MediaFixture media;
    std::optional<QString> mediaUser;
    std::unique_ptr<MediaRepository> mediaRepository;
    std::unique_ptr<MessengerBloc> list;
    QList<MessengerState> states;
    QList<MessengerPresentationEvent> notices;
};

// Searches from the newest notice backwards and gives null if there is none of that type. The
// pointer leads into the list itself, so it must not be used after another notice has been
// appended.
template <class T> const T *lastNotice(const QList<MessengerPresentationEvent> &notices)
{
    for (auto it = notices.rbegin(); it != notices.rend(); ++it) {
        if (const T *n = std::get_if<T>(&*it))
            return n;
    }
    return nullptr;
}

} // namespace

TEST(MessengerBloc, FirstLoadShowsTheQueueAndOpenDialogsAndSetsTheBadge)
{
    ListFixture f;
    f.start();
    const QStringList server = f.serverOpenIds();
    ASSERT_FALSE(server.isEmpty()) << f.serverState().dump();
    QStringList reversed(server.rbegin(), server.rend());
    EXPECT_EQ(f.shownIds(), reversed); // the repository turns the server's order round
    EXPECT_EQ(f.loaded()->dialogsWithoutManager, 3);
    EXPECT_FALSE(f.loaded()->isTakingDialog);
    // The expected value comes from the same counting function, so this checks that the count
    // reaches the core state, not how it is computed.
    const int expected = messengerBadgeCount(3, f.loaded()->openedDialogs);
    ASSERT_TRUE(coreWaitUntil([&] { return f.badge() == expected; })) << f.badge();
}

TEST(MessengerBloc, LoadsThatAreGivenTheirValuesFetchNothingAndLeaveTheBadge)
{
    ListFixture f;
    f.start();
    const int requestsBefore = f.requestsOf("getOpenedDialogsByManager");
    // Puts a recognisable value into the badge first; a load that recounted it would overwrite the
    // 42.
    f.bloc->add(DialogsWSSCoreEvent { 42 });
    ASSERT_TRUE(coreWaitUntil([&] { return f.badge() == 42; }));
    const qsizetype statesBefore = f.states.size();
    // Both the dialogs and the queue count are given, and the list is empty on purpose: an empty
    // list is still a given value and must not cause a fetch.
    f.list->add(MessengerLoadEvent { QList<MessengerDialog> {}, 9 });
    ASSERT_TRUE(coreWaitUntil([&] { return f.loaded()->dialogsWithoutManager == 9; }));
    // Gives an unwanted request or badge change time to happen; without the pause the comparisons
    // below could pass too early.
    f.idle();
    EXPECT_EQ(f.requestsOf("getOpenedDialogsByManager"), requestsBefore);
    EXPECT_EQ(f.badge(), 42);
    // A reload from the loaded state never passes through loading.
    for (qsizetype i = statesBefore; i < f.states.size(); ++i)
        EXPECT_FALSE(holds_alternative<MessengerLoadingState>(f.states[i]));
}

TEST(MessengerBloc, UserWithoutMessengerIdGetsTheProjectAndNoRequest)
{
    User user = coreTestUser();
    user.vrokId.reset();
    ListFixture f(user);
    // Started without a load, because start would otherwise wait for a loaded state that this user
    // never gets.
    f.start(false);
    f.idle();
    // Counted once things have settled, so only requests caused by the loads below can change the
    // number.
    const int asked = f.requestsOf("getOpenedDialogsByManager");
    // The second round loads from the state the first one reached; its wait is already met, so the
    // pause after the loop is what gives a late request time to show.
    for (int i = 0; i < 2; ++i) {
        f.list->add(MessengerLoadEvent {});
        ASSERT_TRUE(coreWaitUntil([&] { return holds_alternative<MessengerNoVrokIdState>(f.list->state()); }));
    }
    EXPECT_EQ(std::get<MessengerNoVrokIdState>(f.list->state()).projectId, 4021);
    f.idle();
    EXPECT_EQ(f.requestsOf("getOpenedDialogsByManager"), asked);
}

TEST(MessengerBloc, TakingADialogMovesItFromTheQueueIntoTheListAndRecountsTheBadge)
{
    ListFixture f;
    f.start();
    f.list->add(MessengerGetFreeDialogEvent {});
    f.list->add(MessengerGetFreeDialogEvent {}); // a second press during the take is dropped
    // Waits for the new dialog and for the end of the take together, so the checks below see a
    // finished take.
    ASSERT_TRUE(coreWaitUntil([&] {
        return f.loaded() && f.shownIds().contains(QStringLiteral("dlg-queue-1")) && !f.loaded()->isTakingDialog;
    }));
    // The taking flag is set only for a while and is cleared again by now, so it is looked for in
    // the recorded states.
    bool sawTaking = false;
    for (const MessengerState &s : f.states)
        sawTaking = sawTaking || (loadedMessenger(s) && loadedMessenger(s)->isTakingDialog);
    EXPECT_TRUE(sawTaking);
    // The queue of three has lost one dialog, both in the list's state and on the server. The
    // single request shows that the second press had no effect.
    EXPECT_EQ(f.loaded()->dialogsWithoutManager, 2);
    EXPECT_EQ(f.requestsOf("assignFreeDialogToManager"), 1);
    EXPECT_EQ(f.serverState()["queue"].size(), 2u);
    const int expected = messengerBadgeCount(2, f.loaded()->openedDialogs);
    ASSERT_TRUE(coreWaitUntil([&] { return f.badge() == expected; })) << f.badge();
}

// An answer can fail in two ways: as an error, or as a success that names no dialog. Both must end
// in the error state with a message to show.
TEST(MessengerBloc, TakeFailuresAndTakesOutsideTheLoadedList)
{
    struct Case {
        const char *name;
        Json script;
    };
    const std::vector<Case> cases = {
        { "error answer",
            Json { { "method", "assignFreeDialogToManager" },
                { "error", { { "code", -32000 }, { "message", "No free dialogs" } } } } },
        { "no dialog id", Json { { "method", "assignFreeDialogToManager" }, { "result", Json::object() } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f;
        f.start();
        // Scripted only after the list has loaded and before the take, so just the take meets the
        // prepared answer.
        f.sim.script(c.script);
        f.list->add(MessengerGetFreeDialogEvent {});
        ASSERT_TRUE(coreWaitUntil([&] { return holds_alternative<MessengerErrorState>(f.list->state()); }));
        EXPECT_FALSE(std::get<MessengerErrorState>(f.list->state()).message.isEmpty());
        // In the error state a take does nothing at all.
        const int asked = f.requestsOf("assignFreeDialogToManager");
        f.list->add(MessengerGetFreeDialogEvent {});
        // Nothing is expected to change, so there is no condition to wait for; the pause gives a
        // wrong request time to go out.
        f.idle();
        EXPECT_EQ(f.requestsOf("assignFreeDialogToManager"), asked);
    }
}

TEST(MessengerBloc, ANewClientDialogRaisesOnlyTheQueueCount)
{
    ListFixture f;
    f.start();
    const QStringList before = f.shownIds();
    f.sim.control("POST", QStringLiteral("dialogs/arrive"), Json { { "integrationName", "viber" } });
    // The queue starts at three, so one arrival makes four. The count comes through the server's
    // event, as no load is requested here.
    ASSERT_TRUE(coreWaitUntil([&] { return f.loaded()->dialogsWithoutManager == 4; }));
    EXPECT_EQ(f.shownIds(), before);
}

TEST(MessengerBloc, ServerClosingTheDialogOnScreenClosesItsChatAndClearsTheRecord)
{
    struct Case {
        const char *name;
        bool onScreen;
    };
    for (const Case c : { Case { "on screen", true }, Case { "elsewhere", false } }) {
        SCOPED_TRACE(c.name);
        ListFixture f;
        f.start();
        // First and last have to be different dialogs, so this relies on the simulator starting
        // with at least two open ones.
        const QString victim = f.shownIds().first();
        const QString other = f.shownIds().last();
        f.list->add(MessengerOpenDialogChatEvent { c.onScreen ? victim : other });
        // Opening is handled asynchronously. The chat must be on record before the server closes
        // the dialog, or the two cases could not be told apart.
        ASSERT_TRUE(coreWaitUntil([&] { return !f.bloc->openedDialogId.isEmpty(); }));
        f.sim.control("POST", QStringLiteral("dialogs/close"),
            Json { { "dialogId", victim.toStdString() }, { "autoClosed", true } });
        ASSERT_TRUE(coreWaitUntil([&] { return !f.shownIds().contains(victim); }));
        f.idle();
        // Fetched after the pause, so no later notice can move the list's contents while the
        // pointer is in use.
        const auto *notice = lastNotice<MessengerDialogAutoClosed>(f.notices);
        if (c.onScreen) {
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(notice->dialogId, victim);
            EXPECT_EQ(notice->message,
                QStringLiteral("This dialog was automatically closed due to no response from the client"));
            EXPECT_TRUE(f.bloc->openedDialogId.isEmpty());
        } else {
            // Closing a dialog that is not on screen only takes it out of the list: no notice, and
            // the record still names the open chat.
            EXPECT_EQ(notice, nullptr);
            EXPECT_EQ(f.bloc->openedDialogId, other);
        }
    }
}

TEST(MessengerBloc, HandOverResults)
{
    struct Case {
        const char *name;
        // Without a script the simulator carries out the transfer itself.
        std::optional<Json> script;
        bool removed;
        MessengerNoticeType type;
        const char *text;
    };
    const std::vector<Case> cases = {
        { "accepted", std::nullopt, true, MessengerNoticeType::info, "Dialogue transferred successfully" },
        { "answered false", Json { { "method", "transferDialog" }, { "result", false } }, false,
            MessengerNoticeType::alert, "Error while transferring dialogue" },
        { "refused",
            Json {
                { "method", "transferDialog" }, { "error", { { "code", -32000 }, { "message", "Manager offline" } } } },
            false, MessengerNoticeType::alert, "Error while transferring dialogue" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f;
        f.start();
        if (c.script)
            f.sim.script(*c.script);
        const QString dialogId = f.shownIds().first();
        f.list->add(MessengerOpenDialogChatEvent { dialogId });
        ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->openedDialogId == dialogId; }));
        f.list->add(
            MessengerTransferDialogEvent { dialogId, QStringLiteral("vrok-78"), QStringLiteral("Please help") });
        ASSERT_TRUE(coreWaitUntil([&] { return lastNotice<MessengerPresentationNotification>(f.notices) != nullptr; }));
        const auto *notice = lastNotice<MessengerPresentationNotification>(f.notices);
        EXPECT_EQ(notice->type, c.type);
        EXPECT_EQ(notice->message, QString::fromLatin1(c.text));
        // The record is cleared in all three cases, even where the transfer fails and the dialog
        // stays in the list.
        ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->openedDialogId.isEmpty(); }));
        f.idle();
        EXPECT_EQ(f.shownIds().contains(dialogId), !c.removed);
        // The request goes out whatever the answer is, so its parameters are checked for the
        // failures too.
        const Json params = f.lastParamsOf("transferDialog");
        EXPECT_EQ(params["toManagerId"], "vrok-78");
        EXPECT_EQ(params["projectId"], 4021);
        EXPECT_EQ(params["message"], "Please help");
    }
}

TEST(MessengerBloc, ClosingADialogDropsItAndItsStoredMedia)
{
    ListFixture f;
    f.start();
    // Two dialogs with stored media are needed: one to show the removal and one to show that the
    // clean-up spares dialogs that remain open.
    const QString closing = f.shownIds().first();
    const QString staying = f.shownIds().last();
    f.storeMedia(closing);
    f.storeMedia(staying);
    // Both downloads are done before the list moves on.
    ASSERT_TRUE(coreWaitUntil([&] {
        return f.media.requestsTo(QStringLiteral("/storage/file/img-") + closing) == 1
            && f.media.requestsTo(QStringLiteral("/storage/file/img-") + staying) == 1
            && f.mediaRepository->provider().activeTaskIds().isEmpty() && f.storedDialogs().size() == 2;
    }));
    // Stored files lie in a folder named after the dialog id. Checking it here gives the later
    // check for its absence a meaning.
    ASSERT_TRUE(QFileInfo::exists(f.media.provider->mediaFolder() + QLatin1Char('/') + closing));

    f.list->add(MessengerOpenDialogChatEvent { closing });
    f.list->add(MessengerCloseDialogEvent { closing });
    ASSERT_TRUE(coreWaitUntil([&] { return !f.shownIds().contains(closing); }));
    EXPECT_TRUE(f.bloc->openedDialogId.isEmpty());
    EXPECT_TRUE(f.notices.isEmpty()); // a close shows nothing
    // The server is asked as well, since the dialog could otherwise have vanished from the local
    // list only.
    EXPECT_FALSE(f.serverOpenIds().contains(closing));
    // The server's closed event reloads the list, which removes what is no longer open.
    ASSERT_TRUE(coreWaitUntil([&] { return f.storedDialogs() == QStringList { staying }; }))
        << f.storedDialogs().join(',').toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.media.provider->mediaFolder() + QLatin1Char('/') + closing));
    EXPECT_TRUE(QFileInfo::exists(f.media.provider->mediaFolder() + QLatin1Char('/') + staying));
}

TEST(MessengerBloc, AFailingCloseKeepsTheDialogButClearsTheRecord)
{
    ListFixture f;
    f.start();
    // Only the close is scripted to fail; the load before it got its normal answer.
    f.sim.script(
        Json { { "method", "closeDialog" }, { "error", { { "code", -32000 }, { "message", "Dialog busy" } } } });
    const QString dialogId = f.shownIds().first();
    f.list->add(MessengerOpenDialogChatEvent { dialogId });
    f.list->add(MessengerCloseDialogEvent { dialogId });
    ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->openedDialogId.isEmpty(); }));
    f.idle();
    // A refused close leaves the dialog in the list and raises no notice; only the record of the
    // open chat is reset.
    EXPECT_TRUE(f.shownIds().contains(dialogId));
    EXPECT_TRUE(f.notices.isEmpty());
}

TEST(MessengerBloc, ADialogClosedDuringASlowLoadIsGoneWhenTheLoadEnds)
{
    ListFixture f;
    f.start(false);
    const QStringList server = f.serverOpenIds();
    ASSERT_GE(server.size(), 2);
    const QString victim = server.first();
    // The first load waits for a slow answer that is stale by the time it comes.
    f.sim.script(Json { { "method", "getOpenedDialogsByManager" }, { "result", f.serverState()["opened"] },
        { "delayMs", 700 }, { "times", 1 } });
    // Taken before the load is added, so the wait below can tell that the load's request has gone
    // out. Only then is the dialog closed, while the scripted answer, which still names it, is
    // under way.
    const int asked = f.requestsOf("getOpenedDialogsByManager");
    f.list->add(MessengerLoadEvent {});
    ASSERT_TRUE(coreWaitUntil([&] { return f.requestsOf("getOpenedDialogsByManager") > asked; }));
    f.sim.control("POST", QStringLiteral("dialogs/close"), Json { { "dialogId", victim.toStdString() } });
    ASSERT_TRUE(coreWaitUntil([&] { return f.loaded() != nullptr; }, 5000));
    // The stale answer can bring the closed dialog into the list for a moment, so the test waits
    // for it to go instead of checking at once.
    ASSERT_TRUE(coreWaitUntil([&] { return !f.shownIds().contains(victim); }, 3000))
        << f.shownIds().join(',').toStdString();
    // One more pause, in case a late state brings the dialog back; after it exactly one dialog may
    // be missing.
    f.idle(300);
    EXPECT_FALSE(f.shownIds().contains(victim));
    EXPECT_EQ(f.shownIds().size(), server.size() - 1);
}

TEST(MessengerBloc, LateCacheRefreshAfterCloseAddsNothing)
{
    ListFixture f;
    f.start();
    // The condition never holds, so this simply keeps the event loop running for 1100 ms.
    coreWaitUntil([] { return false; }, 1100); // the cached values are now stale
    f.sim.script(
        Json { { "method", "getDialogsWithOutManager" }, { "result", 11 }, { "delayMs", 300 }, { "times", 1 } });
    const int asked = f.requestsOf("getDialogsWithOutManager");
    f.list->add(MessengerLoadEvent {});
    ASSERT_TRUE(coreWaitUntil([&] { return f.requestsOf("getDialogsWithOutManager") > asked; }));
    // Closed after the request has gone out but before its answer, which is delayed by 300 ms, so
    // the refresh comes back to a closed list.
    waitOrThrow(f.list->close());
    const qsizetype states = f.states.size();
    // The 500 ms outlast the delayed answer; a state sent after closing would raise the count.
    f.idle(500);
    EXPECT_EQ(f.states.size(), states);
}
