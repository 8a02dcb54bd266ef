// The debug screen's state object and its dump rules.
#include "app/app_debug.h"
#include "app/app_logs.h"
#include "app/app_push_manager.h"
#include "bloc/debug/debug_bloc.h"
#include "bloc/debug/debug_dump.h"
#include "settings_fixture.h"
#include "support/await.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Hands the debug bloc the fixture's own repositories, so it reads what a test stored through the
// fixture, and the test can read back what the bloc saved. The tests declare the fixture before
// the bloc, so that it is destroyed after it.
DebugRepositories repositoriesOf(SettingsFixture &fixture)
{
    return { fixture.user, fixture.appInfo, fixture.settings, fixture.audio };
}

} // namespace

TEST(DebugDump, ValuesAreShownAsPlainText)
{
    // Strings lose their quotes at any depth and null is spelled out, so the result is meant for
    // reading and cannot be parsed back as JSON.
    const std::pair<Json, QString> table[] = {
        { Json(nullptr), "null" },
        { Json("text"), "text" },
        { Json(true), "true" },
        { Json(42), "42" },
        { Json { { "a", 1 }, { "b", Json::array({ "x", nullptr }) } }, "{a: 1, b: [x, null]}" },
        { Json::array(), "[]" },
    };
    for (const auto &[value, text] : table)
        EXPECT_EQ(dumpValueText(value), text) << value.dump();
}

TEST(DebugDump, CredentialsAreMaskedAtAnyDepth)
{
    // The secrets are short and distinct, so each one can be searched for by itself. They sit at
    // the top level, inside an array of accounts and, for t4, one map deeper still.
    Json value = Json::parse(R"({
        "username": "anna", "password": "p1", "qorPassword": "p2", "kongAuthKey": "k1", "apiToken": "t1",
        "turnPassword": "t2", "userSocialNetworkId": "s1", "registrationServer": "sip.example.net",
        "accountsSettings": {"accounts": [{"kongAuthKey": "k2", "apiToken": "t3", "miniCrmAccess": {"token": "t4"}}]},
        "empty": {"password": null}
    })");
    const QList<DumpLine> lines = dumpLines(value);
    QStringList all;
    for (const DumpLine &line : lines)
        all.append(line.key + QStringLiteral(": ") + line.value);
    // A nested map is written into the value of its own line, so searching the joined text covers
    // the deeper levels too.
    const QString text = all.join(QLatin1Char('\n'));
    // The word boundaries make the search match whole tokens only: p1 would not be found inside
    // p10.
    for (const char *secret : { "p1", "p2", "k1", "k2", "t1", "t2", "t3", "t4", "s1" })
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(secret)))))
            << secret;
    EXPECT_TRUE(text.contains(QStringLiteral("username: anna")));
    EXPECT_TRUE(text.contains(QStringLiteral("registrationServer: sip.example.net")));
    // The key stays readable and only its value is replaced.
    EXPECT_TRUE(text.contains(QStringLiteral("password: ***")));
    // One line per entry, in the map's order.
    ASSERT_EQ(lines.size(), 10);
    // The ten lines are the eight plain entries plus accountsSettings and empty. Nested maps add
    // no lines of their own.
    EXPECT_EQ(lines.first().key, QStringLiteral("username"));
    EXPECT_EQ(lines.last().key, QStringLiteral("empty"));
    // Only a map has entries to list, so any other value is expected to give no lines.
    EXPECT_TRUE(dumpLines(Json("not a map")).isEmpty());
}

TEST(DebugBloc, StartsFromTheStoredDataAndLoadsDevices)
{
    SettingsFixture fixture;
    const User user = fixtureUser();
    fixture.user.setUser(user);
    const AppInfo info { QStringLiteral("Telvana"), QStringLiteral("1.4.0"), QStringLiteral("main"),
        QStringLiteral("abc"), QStringLiteral("linux") };
    fixture.appInfo.setAppInfo(info);
    Settings stored;
    stored.debugSettings.registrationServer = QStringLiteral("x"); // breaks the rule: shown at once
    // Stored before the bloc is built, because the bloc takes its first state from the
    // repositories.
    waitOrThrow(fixture.settings.setSettings(stored));
    const AudioDevice mic { QStringLiteral("m1"), QStringLiteral("Mic"), AudioDeviceType::input };
    fixture.devices->defaultInput = mic;
    fixture.devices->inputs = QList<AudioDevice> { mic };

    DebugBloc bloc(repositoriesOf(fixture));
    // Devices are loaded after construction, so their arrival is waited for before the state is
    // compared.
    EXPECT_TRUE(eventually([&] { return bloc.state().inputDevices.has_value(); }));
    const DebugState &state = bloc.state();
    EXPECT_EQ(state.user, user);
    EXPECT_EQ(state.appInfo, info);
    EXPECT_EQ(state.settings, stored);
    EXPECT_EQ(state.registrationServer.value, QStringLiteral("x"));
    // The single character is too short. The error is present although the form status is still
    // initial, so the stored value is validated without being submitted.
    EXPECT_EQ(state.registrationServer.error(), RegistrationServerValidationError::min);
    EXPECT_EQ(state.formStatus, FormzSubmissionStatus::initial);
    EXPECT_EQ(state.defaultInputDevice, mic);
    EXPECT_EQ(state.inputDevices, QList<AudioDevice> { mic });
    // The test provides no output devices, and the state keeps that as nullopt, distinct from an
    // empty list.
    EXPECT_EQ(state.outputDevices, std::nullopt);
    EXPECT_EQ(state.pushToken, std::nullopt);
    waitOrThrow(bloc.close());
}

TEST(DebugBloc, AValidRegistrationServerIsStoredAtOnceAndAnInvalidOneNever)
{
    struct Case {
        QString text;
        FormzSubmissionStatus status;
        QString stored; // what the settings hold afterwards
        std::optional<RegistrationServerValidationError> error;
    };
    const QString previous = QStringLiteral("sip-old.example.net");
    // Each refused text breaks a different rule: "ab" is too short, "localhost" has an acceptable
    // length but not an accepted form, and 254 characters are too many. In these cases the
    // settings must still hold the previous server.
    const Case cases[] = {
        { QStringLiteral("sip2.example.net"), FormzSubmissionStatus::success, QStringLiteral("sip2.example.net"),
            std::nullopt },
        { QStringLiteral("10.1.2.3"), FormzSubmissionStatus::success, QStringLiteral("10.1.2.3"), std::nullopt },
        { QString(), FormzSubmissionStatus::success, QString(), std::nullopt },
        { QStringLiteral("ab"), FormzSubmissionStatus::canceled, previous, RegistrationServerValidationError::min },
        { QStringLiteral("localhost"), FormzSubmissionStatus::canceled, previous,
            RegistrationServerValidationError::invalid },
        { QString(254, QLatin1Char('a')), FormzSubmissionStatus::canceled, previous,
            RegistrationServerValidationError::max },
    };
    for (const Case &c : cases) {
        // Names the failing case in the output. The cut at 20 characters keeps the 254-character
        // text from filling it.
        SCOPED_TRACE(c.text.left(20).toStdString());
        SettingsFixture fixture;
        Settings tree;
        tree.debugSettings.registrationServer = previous;
        waitOrThrow(fixture.settings.setSettings(tree));
        DebugBloc bloc(repositoriesOf(fixture));
        // Another writer changes an unrelated field after the page opened.
        Settings changed = fixture.stored();
        // The bloc was built while the old language was still stored. If it saved its own copy of
        // the tree, it would undo this change, so the check for "bg" below shows that it edits the
        // current tree.
        changed.applicationSettings.lang = QStringLiteral("bg");
        waitOrThrow(fixture.settings.setSettings(changed));

        bloc.add(UpdateRegistrationServerDebugEvent { c.text });
        EXPECT_TRUE(eventually([&] { return bloc.state().formStatus == c.status; }));
        // The state keeps the text as typed even when it is refused, so the user can correct it.
        EXPECT_EQ(bloc.state().registrationServer.value, c.text);
        EXPECT_EQ(bloc.state().registrationServer.error(), c.error);
        // Read without waiting: once the status has changed, the save must already be done.
        EXPECT_EQ(fixture.stored().debugSettings.registrationServer, c.stored);
        EXPECT_EQ(fixture.stored().applicationSettings.lang, QStringLiteral("bg"));

        // Reload starts again from the stored data with the status initial.
        bloc.add(ReloadStateDebugEvent {});
        EXPECT_TRUE(eventually([&] { return bloc.state().formStatus == FormzSubmissionStatus::initial; }));
        // A refused text is dropped by the reload: after "ab" the field shows the previous server
        // again.
        EXPECT_EQ(bloc.state().registrationServer.value, c.stored);
        EXPECT_EQ(bloc.state().settings.applicationSettings.lang, QStringLiteral("bg"));
        waitOrThrow(bloc.close());
    }
}

TEST(DebugBloc, ExportCopiesTheLogFileAndEraseRemovesTheFolder)
{
    // Declared first, so the folder is removed only after the logs and blocs that use it are gone.
    QTemporaryDir dir;
    AppDebug debug { QStringLiteral("/nonexistent/debug.env") };
    debug.setDebugMode(DebugLevel::admin);
    AppLogsOptions options;
    options.debug = &debug;
    options.documentsFolder = dir.path();
    // No pause before deleting, so the erase costs no real time.
    options.deletePause = std::chrono::milliseconds(0);
    options.console = [](const QString &) {};
    AppLogs logs(options);
    SettingsFixture fixture;

    // Without a log folder: nothing to export, nothing to erase.
    {
        // ensureInitialized() is not called on this one, so it has no log folder.
        AppLogs noFile(options);
        DebugBloc bloc(repositoriesOf(fixture), noFile, appPushManager());
        const QString target = dir.filePath(QStringLiteral("nothing.logs.txt"));
        bloc.add(ExportFileLogDebugEvent { target });
        bloc.add(EraseFileLogDebugEvent {});
        // Closing is awaited before the check, so that the two events have been dealt with by
        // then.
        waitOrThrow(bloc.close());
        EXPECT_FALSE(QFileInfo::exists(target));
    }

    waitOrThrow(logs.ensureInitialized());
    ASSERT_TRUE(logs.logFolderPath().has_value());
    logs.d("test", QStringLiteral("a line worth exporting"));
    // The line has to be in the file before the export copies it.
    logs.flushAndWait();
    DebugBloc bloc(repositoriesOf(fixture), logs, appPushManager());
    const QString target = dir.filePath(QStringLiteral("export.logs.txt"));
    {
        // An existing file at the target shows that the export replaces it. The inner scope closes
        // the file before the event is sent.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older export");
    }
    bloc.add(ExportFileLogDebugEvent { target });
    QFile exported(target);
    // The old text is 15 bytes long, so a size above 20 means that new content has arrived.
    ASSERT_TRUE(eventually([&] { return exported.size() > 20; }));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray content = exported.readAll();
    EXPECT_TRUE(content.contains("a line worth exporting"));
    EXPECT_FALSE(content.contains("an older export"));

    // Copied before the erase, since the path is needed afterwards to look for the file.
    const QString folder = *logs.logFolderPath();
    logs.d("test", QStringLiteral("to be erased"));
    logs.flushAndWait();
    bloc.add(EraseFileLogDebugEvent {});
    waitOrThrow(bloc.close());
    QFile fresh(QDir(folder).filePath(QString::fromLatin1(DebugBloc::logFileName)));
    // Writes out lines logged during the erase, so the file is examined in its final form.
    logs.flushAndWait();
    // Either result is accepted: no file at all, or a new one that lacks the erased line.
    if (fresh.open(QIODevice::ReadOnly))
        EXPECT_FALSE(fresh.readAll().contains("to be erased"));
    waitOrThrow(logs.dispose());
}
