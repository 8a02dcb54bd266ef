/*
 * Checks the application log from the call of a log method to the line on the console and in the
 * file, using a real temporary folder. The fixture builds one AppLogs on first use and records
 * console lines and opened URLs through callbacks. Most tests set the debug level or switch debug
 * logging on, wait for ensureInitialized(), log, and call flushAndWait() before reading the file,
 * because lines may still be waiting until then. The LogPrinter and LogLineText tests need no
 * fixture and check the text of a line alone.
 */
#include "app/app_debug.h"
#include "app/app_logs.h"
#include "app/log_printer.h"
#include "log_test_support.h"
#include "support/await.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace telvana;
using telvana::test::fileLines;

namespace
{

// The virtual destructor makes the type polymorphic, so that a tag built from a Probe reference
// can still find the name of the derived type.
struct Probe {
    virtual ~Probe() = default;
};
struct CoreBloc : Probe {
};

// Three digits of milliseconds are required and three more for microseconds are optional, because
// LogPrinter leaves the latter out when they are zero.
const QString kTime = QStringLiteral(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}(\d{3})?)");

// Options are prepared in the constructor, and AppLogs itself is made later by logs(). The
// callbacks capture the fixture, so a test may change openSucceeds at any time and the next call
// sees it.
class AppLogsTest : public ::testing::Test
{
protected:
    AppLogsTest()
    {
        options.debug = &debug;
        options.documentsFolder = dir.path();
        // No test here relies on a timer for writing or rotation; flushAndWait() or the operation
        // under test brings the lines to the file.
        options.writeInterval = std::chrono::milliseconds(0);
        options.rotationInterval = std::chrono::milliseconds(0);
        options.deletePause = std::chrono::milliseconds(1);
        options.console = [this](const QString &line) { console.add(line); };
        options.openUrl = [this](const QUrl &url) {
            openedUrls.append(url);
            return openSucceeds;
        };
    }

    // Creates the log on first use, so a test can first change the level or put something in the
    // folder's place.
    AppLogs &logs()
    {
        if (!instance)
            instance = std::make_unique<AppLogs>(options);
        return *instance;
    }
    // Spelled out here and not asked of AppLogs, so the tests also pin the folder's name and its
    // place under the documents folder.
    QString folder() const { return dir.path() + QStringLiteral("/QORlogs"); }
    QString current() const { return folder() + QStringLiteral("/appLogs-latest.log"); }
    // Console lines that came from log calls (not the log's own reports).
    QStringList consoleLogLines() const
    {
        QStringList out;
        for (const QString &line : console.lines())
            if (!line.startsWith(QStringLiteral("AppLogs: ")))
                out.append(line);
        return out;
    }

    QTemporaryDir dir;
    // The path does not exist, so no settings on the machine can raise the level. Tests that set
    // no level rely on starting at none.
    AppDebug debug { QStringLiteral("/nonexistent/debug.env") };
    AppLogsOptions options;
    test::ConsoleCapture console;
    QList<QUrl> openedUrls;
    bool openSucceeds = true;
    // Declared last, so the log is destroyed before the debug settings, console capture and URL
    // list that its options refer to.
    std::unique_ptr<AppLogs> instance;
};

TEST_F(AppLogsTest, LinesHaveTheLabelTimeTagMessageAndErrorOnConsoleAndInTheFile)
{
    // Set before initialization, as at level none the calls below would write nothing.
    debug.setDebugMode(DebugLevel::admin);
    test::waitOrThrow(logs().ensureInitialized());
    const CoreBloc bloc;
    logs().d("bootstrap", QStringLiteral("init"));
    logs().w(&bloc, QStringLiteral("close"), LogError("timed out"));
    logs().e("StorageChecker", QStringLiteral("ensureInitialized"), std::runtime_error("bad json"),
        QStringLiteral("#0 main"));
    logs().flushAndWait();

    const QStringList lines = fileLines(current());
    // Three calls give three lines: the stack text handed to e() does not add a line of its own.
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    // The patterns are anchored at both ends, so extra text fails too. The %1 is replaced by
    // kTime, and the object tag must carry a number after '@' while text tags carry none.
    const QStringList patterns {
        QStringLiteral(R"(^\[D\] TIME: %1 bootstrap:init$)").arg(kTime),
        QStringLiteral(R"(^\x1b\[38;5;208m\[W\]\x1b\[0m TIME: %1 CoreBloc@\d+:close  ERROR: timed out$)").arg(kTime),
        QStringLiteral(R"(^\x1b\[38;5;196m\[E\]\x1b\[0m TIME: %1 StorageChecker:ensureInitialized  ERROR: bad json$)")
            .arg(kTime),
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QRegularExpression(patterns[i]).match(lines[i]).hasMatch()) << lines[i].toStdString();
    // The console must show the same lines in the same order as the file, colours included.
    EXPECT_EQ(consoleLogLines(), lines);
}

TEST(LogPrinter, LabelsAndColours)
{
    // Debug is the one level without colour codes; its label is plain text.
    const std::vector<std::pair<LogLevel, QString>> table {
        { LogLevel::trace, QStringLiteral("\x1b[38;5;244m[T]\x1b[0m") },
        { LogLevel::debug, QStringLiteral("[D]") },
        { LogLevel::info, QStringLiteral("\x1b[38;5;12m[I]\x1b[0m") },
        { LogLevel::warning, QStringLiteral("\x1b[38;5;208m[W]\x1b[0m") },
        { LogLevel::error, QStringLiteral("\x1b[38;5;196m[E]\x1b[0m") },
        { LogLevel::fatal, QStringLiteral("\x1b[38;5;199m[FATAL]\x1b[0m") },
    };
    for (const auto &[level, label] : table)
        EXPECT_EQ(LogPrinter::label(level), label);
}

TEST(LogPrinter, TimeHasMillisecondsAndMicrosecondsOnlyWhenNotZero)
{
    // The last argument is in microseconds: 42'000 prints as .042, while 42'513 prints as .042513.
    EXPECT_EQ(LogPrinter::localIsoTime(test::localTime(2026, 3, 1, 9, 5, 7, 42'000)),
        QStringLiteral("2026-03-01T09:05:07.042"));
    EXPECT_EQ(LogPrinter::localIsoTime(test::localTime(2026, 3, 1, 9, 5, 7, 42'513)),
        QStringLiteral("2026-03-01T09:05:07.042513"));
    EXPECT_EQ(
        LogPrinter::localIsoTime(test::localTime(2026, 3, 1, 9, 5, 8, 0)), QStringLiteral("2026-03-01T09:05:08.000"));
    // The stamp for file names cuts off microseconds without rounding: 7'999 becomes 007, not 008.
    // It has dashes in place of the 'T', the colons and the dot.
    EXPECT_EQ(LogPrinter::rotationStamp(test::localTime(2026, 12, 31, 23, 59, 9, 7'999)),
        QStringLiteral("2026-12-31-23-59-09-007"));
    // A null error leaves out the whole ERROR part, not just its text.
    const QString line = LogPrinter::format(
        LogLevel::debug, test::localTime(2026, 3, 1, 9, 5, 7, 42'000), QStringLiteral("a:b"), nullptr);
    EXPECT_EQ(line, QStringLiteral("[D] TIME: 2026-03-01T09:05:07.042 a:b"));
}

TEST(LogLineText, ObjectTagsCarryTheirIdentityWhileObjectIdentityIsOnTextTagsNever)
{
    const CoreBloc bloc;
    const LogTag objectTag(&bloc);
    const QString withIdentity = AppLogs::messageText(objectTag, QStringLiteral("close"), true);
    EXPECT_EQ(withIdentity, QStringLiteral("CoreBloc@%1:close").arg(objectTag.identityHash()));
    // A second tag made from the same object gives the same number, so the lines of one object can
    // be followed through a log.
    EXPECT_EQ(AppLogs::messageText(LogTag(&bloc), QStringLiteral("close"), true), withIdentity); // fixed per object
    EXPECT_EQ(AppLogs::messageText(objectTag, QStringLiteral("close"), false), QStringLiteral("CoreBloc:close"));
    EXPECT_EQ(AppLogs::messageText(LogTag("AppConfig"), QStringLiteral("x"), true), QStringLiteral("AppConfig:x"));
    // The tag is made from a base reference, yet it must name CoreBloc and not Probe.
    const Probe &asBase = bloc;
    EXPECT_EQ(LogTag(&asBase).name(), QStringLiteral("CoreBloc")); // the object's own type
}

TEST_F(AppLogsTest, AtDebugLevelNoneNothingIsWrittenAnywhere)
{
    test::waitOrThrow(logs().ensureInitialized());
    // A logger exists even at level none. Silence comes from the level, and the log folder is not
    // even created.
    EXPECT_TRUE(logs().hasLogger());
    logs().d("t", QStringLiteral("debug"));
    logs().e("t", QStringLiteral("error"), LogError("x"));
    logs().flushAndWait();
    EXPECT_TRUE(consoleLogLines().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_FALSE(logs().logFolderPath().has_value());
}

TEST_F(AppLogsTest, SwitchingDebugLoggingOnAgainLosesNoPendingLine)
{
    test::waitOrThrow(logs().ensureInitialized());
    // The level stays at none in this test; this call alone is enough to have lines written.
    logs().enableDebugLogging();
    for (int i = 0; i < 5; ++i)
        logs().d("t", QStringLiteral("first %1").arg(i));
    logs().enableDebugLogging(); // the replaced output still writes its lines
    for (int i = 0; i < 5; ++i)
        logs().d("t", QStringLiteral("second %1").arg(i));
    logs().flushAndWait();
    const QStringList lines = fileLines(current());
    ASSERT_EQ(lines.size(), 10);
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("t:first 4")));
    EXPECT_TRUE(lines[5].endsWith(QStringLiteral("t:second 0")));
}

TEST_F(AppLogsTest, LinesFromOtherThreadsSurviveSwitchingDebugLoggingOnAgain)
{
    debug.setDebugMode(DebugLevel::admin);
    test::waitOrThrow(logs().ensureInitialized());
    constexpr int kPerThread = 3000;
    std::atomic<bool> go { false };
    auto work = [&](int id) {
        // Both threads wait here until they have been started, so that their logging overlaps with
        // the switching below.
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < kPerThread; ++i)
            logs().d("worker", QStringLiteral("%1-%2").arg(id).arg(i));
    };
    std::thread a(work, 1);
    std::thread b(work, 2);
    go = true;
    for (int i = 0; i < 5; ++i)
        logs().enableDebugLogging();
    a.join();
    b.join();
    logs().flushAndWait();
    const QStringList lines = fileLines(current());
    // Two threads with 3000 lines each must give exactly 6000, so a lost line and a line written
    // twice both fail. The filter leaves out lines that do not come from the workers.
    EXPECT_EQ(lines.filter(QStringLiteral(" worker:")).size(), 2 * kPerThread);
    // Each thread's lines are in its own order.
    int last1 = -1;
    for (const QString &line : lines.filter(QStringLiteral(" worker:1-"))) {
        // The number is what follows the last dash: "1-17" gives 17. The dashes of the date come
        // earlier in the line and do not matter.
        const int n = line.section(QLatin1Char('-'), -1).toInt();
        EXPECT_EQ(n, last1 + 1);
        last1 = n;
    }
}

TEST_F(AppLogsTest, AfterSignOutNothingMoreIsWrittenAndTheFilesStay)
{
    debug.setDebugMode(DebugLevel::user);
    test::waitOrThrow(logs().ensureInitialized());
    logs().w("t", QStringLiteral("while on"));
    // The level goes down first and then the output is closed. The line logged before must survive
    // both, and the one logged after must reach neither file nor console.
    debug.setDebugMode(DebugLevel::none);
    logs().disableDebugLogging();
    logs().w("t", QStringLiteral("while off"));
    logs().flushAndWait();
    const QStringList lines = fileLines(current());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("t:while on")));
    EXPECT_EQ(consoleLogLines().size(), 1);
}

TEST_F(AppLogsTest, DeleteAndShareFailWhileNoLogFileWasEverBuilt)
{
    test::waitOrThrow(logs().ensureInitialized());
    // Both operations have the same signature, so one loop covers them. The error surfaces when
    // the task is awaited, which is why the wait is inside the try block.
    for (auto operation : { &AppLogs::deleteLogs, &AppLogs::shareLogs }) {
        try {
            test::waitOrThrow((logs().*operation)());
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), "No log file found");
        }
    }
    EXPECT_TRUE(openedUrls.isEmpty());
}

TEST_F(AppLogsTest, DeleteLogsErasesTheFolderAndStartsAFreshFileWithDebugLoggingOn)
{
    test::waitOrThrow(logs().ensureInitialized());
    logs().enableDebugLogging();
    logs().w("t", QStringLiteral("old"));
    logs().flushAndWait();
    // Stands for an older rotated file, to show that the whole folder is emptied and not just the
    // current log.
    ASSERT_TRUE(test::makeFileOfSize(folder() + QStringLiteral("/2026-01-01-00-00-00-000.log"), 10));

    test::waitOrThrow(logs().deleteLogs());
    logs().d("t", QStringLiteral("new"));
    logs().flushAndWait();
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList { QStringLiteral("appLogs-latest.log") });
    const QStringList lines = fileLines(current());
    // A single line proves that "old" is gone and that logging continues in the new file without
    // being switched on again.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("t:new")));
}

TEST_F(AppLogsTest, ShareLogsOpensTheLogFolderWithEveryLineWritten)
{
    test::waitOrThrow(logs().ensureInitialized());
    logs().enableDebugLogging();
    // Not flushed on purpose: shareLogs() itself has to write the waiting line before it opens the
    // folder.
    logs().d("t", QStringLiteral("pending"));
    test::waitOrThrow(logs().shareLogs());
    ASSERT_EQ(openedUrls.size(), 1);
    EXPECT_EQ(openedUrls[0], QUrl::fromLocalFile(folder()));
    const QStringList lines = fileLines(current());
    ASSERT_EQ(lines.size(), 2); // the line waiting, then "shareLogs" itself
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("t:pending")));
}

TEST_F(AppLogsTest, AShareThatFailsIsLoggedAndPassedOn)
{
    // Makes the openUrl callback return false, which shareLogs() must turn into an exception for
    // its caller.
    openSucceeds = false;
    test::waitOrThrow(logs().ensureInitialized());
    logs().enableDebugLogging();
    EXPECT_THROW(test::waitOrThrow(logs().shareLogs()), std::runtime_error);
    logs().flushAndWait();
    const QStringList lines = fileLines(current());
    ASSERT_FALSE(lines.isEmpty());
    // The failure is logged under the AppLogs object's own tag, so the line carries an identity
    // number after '@'.
    EXPECT_TRUE(lines.last().contains(QStringLiteral("AppLogs@"))
        && lines.last().contains(QStringLiteral(":shareLogs share error  ERROR: ")))
        << lines.last().toStdString();
}

TEST_F(AppLogsTest, AnUnwritableLogFolderFailsTheCallerButLoggingGoesOn)
{
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    debug.setDebugMode(DebugLevel::admin);
    EXPECT_THROW(test::waitOrThrow(logs().ensureInitialized()), std::runtime_error);
    EXPECT_FALSE(logs().initialized());
    // Switching on by hand fails in the same way as initialization, and neither stops the console
    // output checked below.
    EXPECT_THROW(logs().enableDebugLogging(), std::runtime_error);
    logs().w("t", QStringLiteral("console only"));
    logs().flushAndWait();
    EXPECT_TRUE(consoleLogLines().join(QLatin1Char('\n')).contains(QStringLiteral("t:console only")));

    // A failed initialization is not remembered as final: once the obstacle is gone, the same
    // object can be initialized.
    QFile::remove(folder()); // the folder can be made now: a later call succeeds
    test::waitOrThrow(logs().ensureInitialized());
    EXPECT_TRUE(logs().initialized());
    EXPECT_TRUE(QFileInfo(current()).isFile());
}

TEST_F(AppLogsTest, WithoutALoggerErrorsGoToTheCrashReporter)
{
    struct Report {
        QString error;
        QString stack;
    };
    QList<Report> reports;
    // Set before ensureInitialized(), while there is no logger yet; that is the state in which
    // errors go to the hook.
    logs().setCrashReportHook([&](const QString &error, const QString &stack) { reports.append({ error, stack }); });

    logs().e("t", QStringLiteral("e"), LogError("boom"), QStringLiteral("stack"));
    logs().w("t", QStringLiteral("w with error, level none"), LogError("x"));
    debug.setDebugMode(DebugLevel::admin);
    logs().w("t", QStringLiteral("w without error"));
    logs().w("t", QStringLiteral("w with error"), LogError("y"));
    // Of the four calls, two are reported: the error, even at level none, and the warning that has
    // an error at level admin. The warning at level none and the one without an error are not.
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0].error, QStringLiteral("boom"));
    EXPECT_EQ(reports[0].stack, QStringLiteral("stack"));
    EXPECT_EQ(reports[1].error, QStringLiteral("y"));

    test::waitOrThrow(logs().ensureInitialized());
    logs().e("t", QStringLiteral("with a logger"), LogError("z"));
    // Still two: once a logger exists, the error goes to the log and no longer to the hook.
    EXPECT_EQ(reports.size(), 2);
}

} // namespace
