// The VoIP, media and log-file settings pages, offscreen, over real stores:
// shown values equal the stored tree, changes are stored at once, invalid
// input never reaches the store.
#include "app/app_logs.h"
#include "bloc/settings/components/settings_controls_widget.h"
#include "bloc/settings/settings_debug/settings_debug_bloc.h"
#include "bloc/settings/settings_media/media_settings_bloc.h"
#include "bloc/settings/settings_media/media_settings_view.h"
#include "bloc/settings/settings_voip/voip_settings_view.h"
#include "data_providers/desktop_media_data_provider.h"
#include "databases/media_database.h"
#include "repositories/media_repository.h"
#include "services/helpers/size_helper.h"
#include "settings_fixture.h"
#include "support/await.h"
#include "ui/buttons/custom_button.h"
#include "ui/form/stun_server_field.h"
#include "ui/widgets/error_page.h"
#include "ui/widgets/loading_view.h"
#include "ui/widgets/settings/settings_button.h"

#include <QCheckBox>
#include <QCoroTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Reads the stored tree, lets the caller change the copy and writes it back, so fields the caller
// leaves alone keep their values. Call it before building a page that should show the result.
void storeTree(SettingsFixture &fixture, const std::function<void(Settings &)> &change)
{
    Settings tree = fixture.stored();
    change(tree);
    bool done = false;
    // Everything is passed as a parameter and nothing captured: parameters live in the coroutine's
    // own frame, while captures would go with the temporary lambda at the end of this statement,
    // even if the write were still suspended.
    [](SettingsRepository &repository, Settings t, bool &flag) -> QCoro::Task<> {
        co_await repository.setSettings(std::move(t));
        flag = true;
    }(fixture.settings, tree, done);
    // A failed assertion returns from this helper only; the calling test records the failure but
    // carries on.
    ASSERT_TRUE(eventually([&] { return done; }));
}

void signInWithTurn(SettingsFixture &fixture, bool withTurn)
{
    User user = fixtureUser();
    // Only the lifetime field differs between the two kinds of user. The pages show or hide their
    // TURN section on this difference alone.
    user.turnTtl = withTurn ? std::optional<qint64>(4102444800) : std::nullopt;
    fixture.user.setUser(user);
}

// A refresher whose fetch ends when the test says so.
struct FakeRefresher {
    int starts = 0;
    int stops = 0;
    // While false, a started fetch stays pending, which lets a test look at the page in the middle
    // of a refresh.
    bool release = false;

    // The callbacks keep a pointer to this object, so it must outlive the view that receives them.
    // The tests declare it before the view for that reason.
    TurnRefresherControl control()
    {
        TurnRefresherControl c;
        c.start = [this]() -> QCoro::Task<> {
            ++starts;
            // Sleeping hands control back to the event loop, so the test goes on while the fetch
            // is pending. After release is set, the fetch ends at the next check, about 5
            // milliseconds later at most in an idle loop.
            while (!release)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        };
        c.stop = [this] { ++stops; };
        return c;
    }
};

void typeStun(VoIPSettingsView &view, const QString &text)
{
    // One edit replacing the whole text, as a paste does.
    QLineEdit *edit = view.content()->stunField()->lineEdit();
    edit->setText(text);
    // QLineEdit sends textEdited only for edits by the user, not for setText, so the signal is
    // sent by hand.
    Q_EMIT edit->textEdited(text);
}

} // namespace

TEST(VoIPSettingsPage, ShowsTheStoredTreeAndStoresDeclineAndMode)
{
    SettingsFixture fixture;
    signInWithTurn(fixture, true);
    // Three values that are easy to tell from an untouched tree, stored before the view is built.
    // The TURN mode is left alone, so the page must show its default, "all".
    storeTree(fixture, [](Settings &s) {
        s.voIPSettings.declineInbound = false;
        s.voIPSettings.userSTUNServer = "stun.example.org:3478";
        s.voIPSettings.useTurn = true;
    });
    FakeRefresher turn;
    VoIPSettingsView view(fixture.settings, fixture.user, turn.control(), {}, [] {});
    view.resize(400, 900);
    view.show();
    VoIPSettingsViewWidget *w = view.content();
    EXPECT_FALSE(w->declineInbound()->isChecked());
    EXPECT_EQ(w->stunField()->text(), "stun.example.org:3478");
    // A server that was already stored is nothing new to apply; the button waits for an edit.
    EXPECT_FALSE(w->applyButton()->isVisible());
    EXPECT_TRUE(w->turnSection()->isVisible());
    EXPECT_TRUE(w->useTurn()->isChecked());
    EXPECT_TRUE(w->modeAll()->isChecked());

    w->declineInbound()->checkBox()->click();
    ASSERT_TRUE(eventually([&] { return fixture.stored().voIPSettings.declineInbound; }));
    w->modeRelay()->click();
    ASSERT_TRUE(eventually([&] { return fixture.stored().voIPSettings.turnMode == TurnMode::relay; }));
    // Storing the mode must not switch TURN itself off, since both belong to the same record.
    EXPECT_TRUE(fixture.stored().voIPSettings.useTurn);
}

TEST(VoIPSettingsPage, OnlyAValidStunServerIsStoredAndOffersApply)
{
    // A null error means that no error text may be shown. The stored flag also says whether the
    // Apply button is expected.
    struct Case {
        const char *typed;
        bool stored;
        const char *error;
    };
    // Ports 0 and 65536 lie just outside the valid range of 1 to 65535. An empty text counts as
    // valid and replaces the earlier server, and a single leading space is enough for a refusal.
    const Case cases[] = {
        { "stun:192.168.1.10:3478", true, nullptr },
        { "", true, nullptr },
        { "999.1.1.1", true, nullptr }, // all-digit labels pass as a host name
        { "ab", false, "STUN server is too short" },
        { "turn:relay.example.org", false, "STUN server is wrong format" },
        { "https://stun.example.org", false, "STUN server is wrong format" },
        { "stun.example.org:0", false, "STUN server is wrong format" },
        { "stun.example.org:65536", false, "STUN server is wrong format" },
        { "stun.example .org", false, "STUN server is wrong format" },
        { " stun.example.org", false, "STUN server is wrong format" },
        { "localhost", false, "STUN server is wrong format" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        SettingsFixture fixture;
        // A known earlier server makes a refusal visible: the store must still hold it afterwards,
        // and must not hold it once an accepted text, even an empty one, has been typed.
        storeTree(fixture, [](Settings &s) { s.voIPSettings.userSTUNServer = "stun.previous.org:3478"; });
        FakeRefresher turn;
        VoIPSettingsView view(fixture.settings, fixture.user, turn.control(), {}, [] {});
        view.show();
        typeStun(view, QString::fromUtf8(c.typed));
        QCoreApplication::processEvents();
        // The state takes the typed text whether it is valid or not, so this wait works for every
        // case. Waiting on the store would tell nothing about a refused text.
        ASSERT_TRUE(eventually([&] { return view.bloc()->state().stunServer.value == QString::fromUtf8(c.typed); }));
        EXPECT_EQ(fixture.stored().voIPSettings.userSTUNServer,
            c.stored ? QString::fromUtf8(c.typed) : QStringLiteral("stun.previous.org:3478"));
        EXPECT_EQ(view.content()->applyButton()->isVisible(), c.stored);
        EXPECT_EQ(view.content()->stunField()->errorText().value_or(QString()),
            c.error ? QString::fromUtf8(c.error) : QString());
    }
}

TEST(VoIPSettingsPage, ApplyReconnectsWithTheStoredServerAndHidesItself)
{
    SettingsFixture fixture;
    FakeRefresher turn;
    QStringList calls;
    SettingsCoreLink link;
    // Records what is stored at the moment of the call, which shows that the new server is in the
    // store before the reconnect is asked for.
    link.reconnectVoIP = [&] { calls.append(fixture.stored().voIPSettings.userSTUNServer); };
    VoIPSettingsView view(fixture.settings, fixture.user, turn.control(), link, [] {});
    view.show();
    typeStun(view, "stun.example.org:3478");
    ASSERT_TRUE(eventually([&] { return view.content()->applyButton()->isVisible(); }));
    typeStun(view, "x");
    // An invalid text withdraws the offer even though a valid server, not yet applied, is in the
    // store.
    ASSERT_TRUE(eventually([&] { return !view.content()->applyButton()->isVisible(); }));
    EXPECT_EQ(fixture.stored().voIPSettings.userSTUNServer, "stun.example.org:3478"); // the last valid one stays
    typeStun(view, "stun.example.org:3479");
    ASSERT_TRUE(eventually([&] { return view.content()->applyButton()->isVisible(); }));
    view.content()->applyButton()->click();
    ASSERT_TRUE(eventually([&] { return !view.content()->applyButton()->isVisible(); }));
    // Exactly one entry: typing 3478 and then 3479 reconnects nothing, and the single click uses
    // the later one.
    EXPECT_EQ(calls, QStringList { "stun.example.org:3479" });
    EXPECT_EQ(view.content()->stunField()->text(), "stun.example.org:3479");
}

TEST(VoIPSettingsPage, TurnSwitchStoresFirstAndWaitsForTheCredentials)
{
    SettingsFixture fixture;
    signInWithTurn(fixture, true);
    FakeRefresher turn;
    VoIPSettingsView view(fixture.settings, fixture.user, turn.control(), {}, [] {});
    view.show();
    VoIPSettingsViewWidget *w = view.content();
    EXPECT_FALSE(w->turnModeRows()->isVisible());
    w->useTurn()->checkBox()->click();
    // The fake fetch has not been released, so the refreshing state lasts as long as the checks
    // below need it.
    ASSERT_TRUE(eventually([&] { return view.bloc()->state().isRefreshingTurnCredentials; }));
    // The switch is stored while the credentials are still being fetched; storing does not wait
    // for them.
    EXPECT_TRUE(fixture.stored().voIPSettings.useTurn);
    EXPECT_FALSE(w->useTurn()->isEnabled());
    EXPECT_TRUE(w->turnProgress()->isVisible());
    // Lets the pending fetch finish, after which the switch is enabled again and the mode rows
    // appear.
    turn.release = true;
    ASSERT_TRUE(eventually([&] { return !view.bloc()->state().isRefreshingTurnCredentials; }));
    EXPECT_TRUE(w->useTurn()->isEnabled());
    EXPECT_TRUE(w->turnModeRows()->isVisible());
    EXPECT_EQ(turn.starts, 1);
    w->useTurn()->checkBox()->click();
    ASSERT_TRUE(eventually([&] { return !fixture.stored().voIPSettings.useTurn; }));
    // Switching off stops the refresher once. It is checked without a wait, so the stop may not
    // come later than the stored change.
    EXPECT_EQ(turn.stops, 1);
}

TEST(VoIPSettingsPage, NoTurnSectionWithoutTurnCredentialsAndNoCredentialShown)
{
    SettingsFixture fixture;
    signInWithTurn(fixture, false);
    // TURN is switched on in the store, so a hidden section can only come from the missing
    // credentials.
    storeTree(fixture, [](Settings &s) { s.voIPSettings.useTurn = true; });
    FakeRefresher turn;
    VoIPSettingsView view(fixture.settings, fixture.user, turn.control(), {}, [] {});
    view.show();
    EXPECT_FALSE(view.content()->turnSection()->isVisible());

    // With credentials the section shows, but never the credentials themselves.
    signInWithTurn(fixture, true);
    User user = *fixture.user.getUser();
    // A second view is built because the user has changed since the first one was created.
    VoIPSettingsView withTurn(fixture.settings, fixture.user, turn.control(), {}, [] {});
    withTurn.show();
    EXPECT_TRUE(withTurn.content()->turnSection()->isVisible());
    QStringList shown;
    // Labels and line edits are both searched, hidden ones included, as findChildren does not look
    // at visibility.
    for (QLabel *label : withTurn.findChildren<QLabel *>())
        shown.append(label->text());
    for (QLineEdit *edit : withTurn.findChildren<QLineEdit *>())
        shown.append(edit->text());
    for (const QString &text : shown) {
        // Every string contains the empty string, so an empty password would make the check below
        // fail for each text.
        if (user.turnPassword && !user.turnPassword->isEmpty())
            EXPECT_FALSE(text.contains(*user.turnPassword)) << text.toStdString();
    }
}

namespace
{

// Members are destroyed in reverse order, so the folder declared first goes last, after the
// database file inside it is no longer in use. The database and the transfers are handed over as
// plain pointers and must outlive the repository.
struct MediaHarness {
    QTemporaryDir root;
    std::unique_ptr<MediaDatabase> database;
    std::unique_ptr<BackgroundTransferManager> transfers;
    std::unique_ptr<MediaRepository> repository;
    QString cache;

    MediaHarness()
    {
        database = std::make_unique<MediaDatabase>(root.filePath("media.sqlite"));
        transfers = std::make_unique<BackgroundTransferManager>();
        MediaDataProviderOptions options;
        options.database = database.get();
        options.transfers = transfers.get();
        cache = root.filePath("tmp/media");
        // The folder is only named here, not created; it comes into being with the first file a
        // test puts in it.
        options.mediaFolder = cache;
        options.downloadsFolder = root.filePath("Downloads/Telvana");
        // Both service addresses point at the local machine, so the tests do not depend on an
        // outside server.
        options.storageUrl = "http://127.0.0.1:9/storage";
        options.mediaUrl = "http://127.0.0.1:9/media";
        repository = std::make_unique<MediaRepository>(
            [] { return std::optional<QString>("u1"); }, std::make_unique<DesktopMediaDataProvider>(options));
    }

    // Lets detached database writes finish before the provider and database go.
    ~MediaHarness()
    {
        // The schema version is of no interest; asking for it is a round trip that queued writes
        // can finish ahead of. Handling events afterwards lets a finished write start the next
        // one, hence several rounds.
        for (int round = 0; round < 3; ++round) {
            waitOrThrow(database->storedSchemaVersion());
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // Released by hand while the database and the transfers it uses are still there.
        repository.reset();
    }

    void put(const QString &relative, qint64 size)
    {
        const QString path = cache + "/" + relative;
        // Creates the missing parent folders as well, since opening a file for writing does not.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file closes when it goes out of scope on return, which writes out buffered data, so
        // a later measurement sees the full size.
        file.write(QByteArray(size, 'x'));
    }
};

} // namespace

TEST(MediaSettingsPage, ShowsTheMeasuredSizeAndClearingEmptiesOnlyTheCache)
{
    SettingsFixture fixture;
    MediaHarness media;
    // The two sizes add up to 1024 KB, that is 1,048,576 bytes, which is shown as "1 MB". They sit
    // in separate subfolders, so the measurement has to go down into each.
    media.put("dialog-1/a.jpg", 600 * 1024);
    media.put("dialog-2/b.png", 424 * 1024);
    // A file the employee keeps, beside the cache folder.
    QFile kept(media.root.filePath("tmp/kept.txt"));
    // The parent folder exists already, because the files put above created the path through it.
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("keep");
    kept.close();

    MediaSettingsView view(*media.repository, fixture.settings, [] {});
    view.show();
    ASSERT_TRUE(eventually([&] { return !view.content()->isLoading(); }));
    EXPECT_EQ(view.content()->shownSize(), "Cache size: <b>" + SizeHelper::readableCacheSize(1024 * 1024) + "</b>");
    EXPECT_EQ(SizeHelper::readableCacheSize(1024 * 1024), "1 MB");
    EXPECT_TRUE(view.content()->clearButton()->isEnabled());

    // The event goes straight to the bloc, not through the button, so this covers the clearing and
    // not the click.
    view.bloc()->add(MediaSettingsClearCache {});
    ASSERT_TRUE(eventually([&] { return std::holds_alternative<MediaSettingsLoaded>(view.bloc()->state()); }));
    EXPECT_EQ(view.content()->shownSize(), "No cached files");
    EXPECT_FALSE(view.content()->clearButton()->isEnabled());
    // The cache folder itself is removed, not just its contents, while the file beside it stays.
    EXPECT_FALSE(QDir(media.cache).exists());
    EXPECT_TRUE(QFile::exists(media.root.filePath("tmp/kept.txt")));
}

TEST(MediaSettingsPage, NoCacheFolderShowsNoFilesAndTheClearButtonDisabled)
{
    SettingsFixture fixture;
    MediaHarness media;
    // No file was put, so the cache folder does not exist; measuring must end as an empty cache
    // rather than keep loading.
    MediaSettingsView view(*media.repository, fixture.settings, [] {});
    ASSERT_TRUE(eventually([&] { return !view.content()->isLoading(); }));
    EXPECT_EQ(view.content()->shownSize(), "No cached files");
    EXPECT_FALSE(view.content()->clearButton()->isEnabled());
}

TEST(SettingsDebugLogPage, ShowsTheFolderOrItsPathAndErasesTheLog)
{
    QTemporaryDir documents;
    AppLogsOptions options;
    options.documentsFolder = documents.path();
    // Swallows the console lines so that they do not mix with the test output.
    options.console = [](const QString &) {};
    AppLogs logs(options);

    QStringList opened;
    // Captured by reference, so setting it to false later makes the same bloc see a failing folder
    // opener.
    bool openWorks = true;
    auto bloc = createBloc<SettingsDebugBloc>(logs, [&](const QString &folder) {
        opened.append(folder);
        return openWorks;
    });
    // No log folder yet: nothing to show, nothing to erase.
    bloc->add(SettingsDebugShowLogsEvent {});
    ASSERT_TRUE(eventually([&] { return std::holds_alternative<SettingsDebugErrorState>(bloc->state()); }));
    EXPECT_EQ(std::get<SettingsDebugErrorState>(bloc->state()).message, "No log file found");
    bloc->add(SettingsDebugEraseLogsEvent {});
    // The state is already an error from the step before, so its type alone would end the wait too
    // early; the message tells the two apart.
    ASSERT_TRUE(eventually([&] {
        const auto *e = std::get_if<SettingsDebugErrorState>(&bloc->state());
        return e && e->message == "Failed to erase log file";
    }));

    logs.enableDebugLogging();
    logs.d("test", "a line");
    // Logging is written in the background; without this wait the file might not exist yet at the
    // next check.
    logs.flushAndWait();
    ASSERT_TRUE(QFile::exists(bloc->logFile()));
    const QString folder = QFileInfo(bloc->logFile()).absolutePath();
    bloc->add(SettingsDebugShowLogsEvent {});
    ASSERT_TRUE(eventually([&] { return std::holds_alternative<SettingsDebugLoadedState>(bloc->state()); }));
    EXPECT_EQ(std::get<SettingsDebugLoadedState>(bloc->state()).message,
        std::optional<QString>("Opened folder containing log file"));
    EXPECT_EQ(opened, QStringList { folder });

    openWorks = false;
    bloc->add(SettingsDebugShowLogsEvent {});
    // A folder that cannot be opened still ends in the loaded state, now with its path as the
    // message. The previous state had the same type, so the wait looks at the text.
    ASSERT_TRUE(eventually([&] {
        const auto *l = std::get_if<SettingsDebugLoadedState>(&bloc->state());
        return l && l->message && l->message->startsWith("Log file location: ");
    }));
    EXPECT_EQ(*std::get<SettingsDebugLoadedState>(bloc->state()).message, "Log file location: " + folder);

    bloc->add(SettingsDebugEraseLogsEvent {});
    ASSERT_TRUE(eventually([&] {
        const auto *l = std::get_if<SettingsDebugLoadedState>(&bloc->state());
        return l && l->message == std::optional<QString>("Log file erased successfully");
    }));
    // The bloc holds on to the logs and to a callback that refers to local variables, so it is
    // closed and destroyed before they go.
    closeAndDestroy(std::move(bloc));
}
