/*
 * Drives CrashReporter in temporary folders and reads back the files it leaves there. Exceptions
 * reach it through captureException, run or the application logs, pass the filter set in the
 * options and end as a JSON report. A fatal signal leaves a .signal file instead, which the next
 * start() turns into such a report. Most tests set up through optionsIn and read through readOnly,
 * which expects exactly one report in the folder.
 */
#include "api/api_exceptions.h"
#include "app/app_logs.h"
#include "app/crash_report_filter.h"
#include "app/crash_reporter.h"
#include "support/deep_json.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>

using namespace telvana;

namespace
{

// Signal handlers belong to the whole process, so they stay off here and do not catch crashes of
// the test runner. Only the path is copied: the directory must outlive the reporter's work.
CrashReporter::Options optionsIn(const QTemporaryDir &dir)
{
    CrashReporter::Options options;
    options.folder = dir.path();
    options.beforeSend = crashReportFilter;
    options.installHandlers = false;
    return options;
}

// Uses EXPECT because ASSERT cannot leave a function that returns a value. With no report or
// several, the test is marked failed and an empty value comes back.
Json readOnly(const QString &folder)
{
    const auto files = QDir(folder).entryList({ "*.json" }, QDir::Files);
    EXPECT_EQ(files.size(), 1);
    if (files.size() != 1)
        return {};
    QFile in(QDir(folder).filePath(files.front()));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    return Json::parse(in.readAll().toStdString());
}

TEST(CrashReporter, KeepsTheReportWithVersionContextTypeMessageAndTrace)
{
    QTemporaryDir dir;
    CrashReporter reporter;
    reporter.start(optionsIn(dir));
    reporter.setContext("version", Json { { "name", "telvana" }, { "version", "1.2.3" } });
    // The result is the event as kept, or nothing when the filter dropped it.
    const auto kept = reporter.captureException(std::make_exception_ptr(std::runtime_error("disk on fire")));
    ASSERT_TRUE(kept);
    const Json json = readOnly(dir.path());
    EXPECT_EQ(json["exception"]["values"][0]["type"], "std::runtime_error");
    EXPECT_EQ(json["exception"]["values"][0]["value"], "disk on fire");
    EXPECT_EQ(json["contexts"]["version"]["version"], "1.2.3");
    EXPECT_FALSE(json["stacktrace"].get<std::string>().empty());
}

TEST(CrashReporter, ErrorsLoggedBeforeAnyLoggerReachCrashReporting)
{
    QTemporaryDir dir;
    QTemporaryDir documents;
    AppLogsOptions options;
    options.documentsFolder = documents.path();
    AppLogs logs(options); // no logger yet: the start-up has not made one
    CrashReporter reporter;
    // Connected before start(), so that errors from the start-up have somewhere to wait.
    routeLoggedErrorsTo(logs, reporter);

    // Logged before crash reporting runs: kept, then reported by start().
    logs.e(QStringLiteral("Bootstrap"), QStringLiteral("settings unreadable"), LogError(QStringLiteral("bad json")));
    // The reporter has not been given its folder yet, so the error can only be held in memory.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    reporter.start(optionsIn(dir));
    const Json json = readOnly(dir.path());
    EXPECT_EQ(json["level"], "error");
    // Searched for, not compared, because the text may hold more than the error itself.
    EXPECT_NE(json["exception"]["values"][0]["value"].get<std::string>().find("bad json"), std::string::npos);

    // A debug line is no error: nothing more is reported.
    logs.d(QStringLiteral("Bootstrap"), QStringLiteral("init"));
    EXPECT_EQ(QDir(dir.path()).entryList({ "*.json" }, QDir::Files).size(), 1);
}

TEST(CrashReporter, ApiFailureIsNamedByItsKindAndDroppedByTheFilter)
{
    QTemporaryDir dir;
    CrashReporter reporter;
    reporter.start(optionsIn(dir));
    // eventFor builds the event without filtering it, so the name can be checked although
    // captureException drops it. The name carries no namespace, since the filter compares it with
    // plain kinds such as ReceiveTimeout.
    EXPECT_EQ(reporter.eventFor(std::make_exception_ptr(ReceiveTimeout())).exceptions.front().type, "ReceiveTimeout");
    // The filter lets a ReceiveTimeout without a message pass, so this drop also shows that the
    // exception brings one.
    EXPECT_FALSE(reporter.captureException(std::make_exception_ptr(ReceiveTimeout())));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    const auto kept = reporter.captureException(std::make_exception_ptr(ErrorResponse("refused")));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->exceptions.front().type, "ErrorResponse");
}

TEST(CrashReporter, RunReportsAndRethrows)
{
    QTemporaryDir dir;
    CrashReporter reporter;
    reporter.start(optionsIn(dir));
    // run() must do both: let the caller see the original exception and leave a report behind.
    EXPECT_THROW(reporter.run([] { throw std::logic_error("broken"); }), std::logic_error);
    EXPECT_EQ(readOnly(dir.path())["exception"]["values"][0]["value"], "broken");
}

TEST(CrashReporter, SignalReportOfAnEarlierRunBecomesAReport)
{
    QTemporaryDir dir;
    QFile raw(dir.filePath("crash-42.signal"));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    // The layout start() reads: the signal's name, the contexts as JSON on one line, then the
    // stack frames.
    raw.write("SIGSEGV\n{\"version\":{\"version\":\"9\"}}\n./telvana(+0x10)[0x1]\n");
    raw.close();
    CrashReporter reporter;
    reporter.start(optionsIn(dir)); // no address: converted and kept, nothing sent
    // Removed once converted, otherwise each later start would report the same crash again.
    EXPECT_FALSE(QFile::exists(dir.filePath("crash-42.signal")));
    const Json json = readOnly(dir.path());
    EXPECT_EQ(json["exception"]["values"][0]["type"], "Signal");
    EXPECT_EQ(json["exception"]["values"][0]["value"], "SIGSEGV");
    EXPECT_EQ(json["contexts"]["version"]["version"], "9");
}

TEST(CrashReporter, DeeplyNestedContextsOfASignalReportAreLeftOut)
{
    // A new folder for each depth keeps readOnly's count at one.
    for (const std::size_t depth : test::hostileDepths()) {
        QTemporaryDir dir;
        QFile raw(dir.filePath("crash-43.signal"));
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
        raw.write("SIGSEGV\n");
        raw.write(QByteArray::fromStdString(test::nestedObjects(depth)));
        raw.write("\n./telvana(+0x10)[0x1]\n");
        raw.close();
        CrashReporter reporter;
        reporter.start(optionsIn(dir));
        const Json json = readOnly(dir.path());
        EXPECT_EQ(json["exception"]["values"][0]["value"], "SIGSEGV") << depth;
        // Passes without contexts or with contexts lacking the nested key. contains() is asked
        // first because operator[] on a const Json needs the key to exist.
        EXPECT_FALSE(json.contains("contexts") && json["contexts"].contains("a")) << depth;
    }
}

namespace
{
// Volatile, so the compiler cannot prove that the exit in recurseForever is not taken. Depth
// counts up from 0 and does not meet -1 before the stack ends.
volatile int g_neverDeep = -1;

// Recurses until the stack runs out; the pad and the use after the call keep
// the compiler from turning it into a loop.
int recurseForever(int depth)
{
    // Each call uses at least 512 bytes, so a stack of 8 MB is gone after at most 16384 calls.
    volatile char pad[512];
    pad[0] = char(depth);
    if (depth == g_neverDeep)
        return 0;
    return recurseForever(depth + 1) + pad[0];
}
} // namespace

TEST(CrashReporterDeathTest, StackOverflowStillLeavesACrashReport)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reports stack overflows itself";
#endif
    QTemporaryDir dir;
    // EXPECT_EXIT runs this in a child process, so the handlers and the crash stay out of the test
    // runner, while the file written remains on disk for the parent.
    const auto overflow = [&] {
        CrashReporter::Options options;
        options.folder = dir.path();
        options.installHandlers = true;
        CrashReporter reporter;
        reporter.start(options);
        recurseForever(0);
    };
    // The child must die of SIGSEGV itself, so the handler may not end it with a normal exit. The
    // text is matched against the child's stderr. With the normal stack used up, the handler needs
    // another one to run on.
    EXPECT_EXIT(overflow(), ::testing::KilledBySignal(SIGSEGV), "fatal signal SIGSEGV, crash report written");
    const QStringList written = QDir(dir.path()).entryList({ "*.signal" }, QDir::Files);
    ASSERT_EQ(written.size(), 1);
    QFile raw(QDir(dir.path()).filePath(written.front()));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.readLine().trimmed(), "SIGSEGV");
    // The next start turns it into a report.
    CrashReporter reporter;
    // A second reporter, in the parent, plays the next run of the application.
    reporter.start(optionsIn(dir));
    EXPECT_EQ(readOnly(dir.path())["exception"]["values"][0]["value"], "SIGSEGV");
}

// Reports stay readable by the user only, whatever the umask and whatever an
// earlier version left: a folder of 0755 is narrowed, new and converted reports are 0600.
TEST(CrashReporter, FolderAndReportsAreTheUsersOnly)
{
    // Under this mask plain creation would give 0755 folders and 0644 files, so the narrower modes
    // below must come from the reporter.
    const mode_t previousMask = ::umask(022);
    QTemporaryDir dir;
    const QString folder = dir.filePath("reports");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Qt keeps one hex digit each for owner, user, group and others: 0x7755 is rwx, rwx, r-x, r-x,
    // which is 0755 on disk.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
    QFile raw(QDir(folder).filePath("crash-7.signal"));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write("SIGBUS\n{}\n./telvana(+0x10)[0x1]\n");
    raw.close();

    CrashReporter reporter;
    CrashReporter::Options options = optionsIn(dir);
    options.folder = folder;
    reporter.start(options); // converts the signal report
    ASSERT_TRUE(reporter.captureException(std::make_exception_ptr(std::runtime_error("disk on fire"))));
    ::umask(previousMask);

    const auto mode = [](const QString &path) {
        struct stat info {
        };
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        // Drops the file type and keeps the permission bits, including the set-id and sticky ones.
        return info.st_mode & 07777;
    };
    EXPECT_EQ(mode(folder), 0700u);
    const auto files = QDir(folder).entryList(QDir::Files);
    // One converted report and one new one. The listing has no name filter, so a signal file left
    // behind would make three.
    ASSERT_EQ(files.size(), 2);
    for (const QString &name : files)
        EXPECT_EQ(mode(QDir(folder).filePath(name)), 0600u) << name.toStdString();
}

// A failure's text is masked like a log line before it is kept or sent.
TEST(CrashReporter, FailureTextKeepsNoSecret)
{
    QTemporaryDir dir;
    CrashReporter reporter;
    reporter.start(optionsIn(dir));
    // Puts one secret in a query parameter and one in a header, two forms the masking has to
    // recognise.
    const auto kept = reporter.captureException(std::make_exception_ptr(std::runtime_error(
        "GET https://api.example.org/calls?auth-key=Kq73secret failed: Authorization: Bearer Tq73tok")));
    ASSERT_TRUE(kept);
    const std::string value = readOnly(dir.path())["exception"]["values"][0]["value"];
    EXPECT_EQ(value.find("Kq73secret"), std::string::npos) << value;
    EXPECT_EQ(value.find("Tq73tok"), std::string::npos) << value;
    // Masking must leave the address in front of the query, or the report would not say which
    // request failed.
    EXPECT_NE(value.find("https://api.example.org/calls"), std::string::npos) << value;
}

} // namespace
