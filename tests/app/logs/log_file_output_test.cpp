/*
 * Checks how log lines reach the file: when waiting lines are written, how the file is rotated,
 * and what happens when the disk gets in the way. Each test starts a LogFileOutput on a shared
 * LogWriter, hands it lines and calls drain() before looking at the folder, since the writing is
 * done through the writer. The timer tests poll with an event loop instead. A fixed clock makes
 * the names of rotated files predictable.
 */
#include "app/log_file_output.h"
#include "app/log_writer.h"
#include "log_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvana;
using telvana::test::fileLines;
using telvana::test::makeFileOfSize;

namespace
{

// The largest size in bytes that is not rotated; one byte more is.
constexpr qint64 kLimit = 25'600'000;

class LogFileOutputTest : public ::testing::Test
{
protected:
    // Both intervals are zero unless a test asks for a timer, so writes and rotations come from
    // the calls the test makes.
    LogFileOutputOptions options(
        std::chrono::milliseconds writeInterval = {}, std::chrono::milliseconds rotationInterval = {})
    {
        LogFileOutputOptions o;
        o.folder = folder();
        o.writeInterval = writeInterval;
        o.rotationInterval = rotationInterval;
        // This moment gives rotated files the name 2026-03-01-09-05-07-042.log; the 513
        // microseconds are dropped.
        o.clock = [] { return test::localTime(2026, 3, 1, 9, 5, 7, 42'513); };
        o.console = [this](const QString &line) { console.add(line); };
        return o;
    }
    QString folder() const { return dir.path() + QStringLiteral("/QORlogs"); }
    QString current() const { return folder() + QStringLiteral("/appLogs-latest.log"); }
    QStringList folderFiles() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir;
    // Shared with the outputs, and kept here so that a test can still drain it after an output has
    // been closed.
    std::shared_ptr<LogWriter> writer = std::make_shared<LogWriter>();
    test::ConsoleCapture console;
};

TEST_F(LogFileOutputTest, DebugLinesWaitUntilAThousandAreWaitingAsANewOneArrives)
{
    LogFileOutput output(writer, options());
    output.start();
    for (int i = 0; i < 1000; ++i)
        output.output(LogLevel::debug, QStringLiteral("line %1").arg(i));
    writer->drain();
    EXPECT_TRUE(fileLines(current()).isEmpty());

    output.output(LogLevel::debug, QStringLiteral("line 1000"));
    writer->drain();
    const QStringList lines = fileLines(current());
    ASSERT_EQ(lines.size(), 1000);
    EXPECT_EQ(lines.first(), QStringLiteral("line 0"));
    EXPECT_EQ(lines.last(), QStringLiteral("line 999"));
}

TEST_F(LogFileOutputTest, WarningsAndErrorsAreWrittenAtOnceWithWhatWaits)
{
    for (LogLevel level : { LogLevel::warning, LogLevel::error, LogLevel::fatal }) {
        // Each level starts with no file, so lines of the round before cannot satisfy the check.
        // Removing a missing file in the first round does no harm.
        QFile::remove(current());
        LogFileOutput output(writer, options());
        output.start();
        output.output(LogLevel::debug, QStringLiteral("before"));
        output.output(level, QStringLiteral("now"));
        writer->drain();
        // The waiting debug line goes out together with the urgent one and ahead of it, so the
        // order of events is kept.
        EXPECT_EQ(fileLines(current()), (QStringList { QStringLiteral("before"), QStringLiteral("now") }));
        output.close();
        writer->drain();
    }
}

TEST_F(LogFileOutputTest, TheWriteTimerWritesWaitingLines)
{
    LogFileOutput output(writer, options(std::chrono::milliseconds(20)));
    output.start();
    output.output(LogLevel::debug, QStringLiteral("waiting"));
    // No drain() here: the timer has to start the write. The wait ends as soon as the line is
    // there, and five seconds is just the upper bound.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fileLines(current()).size() == 1; }, 5000));
}

TEST_F(LogFileOutputTest, ClosingWritesWhatWaits)
{
    LogFileOutput output(writer, options());
    output.start();
    output.output(LogLevel::debug, QStringLiteral("pending"));
    // The output writes what it holds on closing; drain() then waits until that has reached the
    // file.
    output.close();
    writer->drain();
    EXPECT_EQ(fileLines(current()), QStringList { QStringLiteral("pending") });
}

TEST_F(LogFileOutputTest, AMultiLineEventIsJoinedByCrLf)
{
    LogFileOutput output(writer, options());
    output.start();
    output.output(LogLevel::error, QStringLiteral("a\nb"));
    writer->drain();
    QFile file(current());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared as raw bytes, because the line ends matter: CR LF inside one event, a single LF
    // after it.
    EXPECT_EQ(file.readAll(), QByteArray("a\r\nb\n"));
}

TEST_F(LogFileOutputTest, FolderAndFileAreForTheUserOnly)
{
    LogFileOutput output(writer, options());
    output.start();
    writer->drain();
    const auto folderPermissions = QFileInfo(folder()).permissions();
    EXPECT_TRUE(
        folderPermissions.testFlag(QFileDevice::ReadOwner) && folderPermissions.testFlag(QFileDevice::ExeOwner));
    EXPECT_FALSE(folderPermissions
        & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther | QFileDevice::ExeOther));
    const auto filePermissions = QFileInfo(current()).permissions();
    // Qt also reports the rights of the current user, which repeat those of the owner here, so
    // they are masked out. What remains must be exactly read and write for the owner.
    EXPECT_EQ(filePermissions & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The size of the file found at start, and whether starting must move it away.
struct RotationCase {
    qint64 size;
    bool rotated;
};

class RotationAtStart : public LogFileOutputTest, public ::testing::WithParamInterface<RotationCase>
{
};

TEST_P(RotationAtStart, OnlyAFileLargerThanTheLimitIsRotated)
{
    // The folder and file have to exist before start(), as though left by an earlier run.
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(makeFileOfSize(current(), GetParam().size));
    LogFileOutput output(writer, options());
    output.start();
    writer->drain();
    if (GetParam().rotated) {
        // The list is sorted by name, and digits come before letters, so the rotated file is
        // first.
        EXPECT_EQ(folderFiles(),
            (QStringList { QStringLiteral("2026-03-01-09-05-07-042.log"), QStringLiteral("appLogs-latest.log") }));
        EXPECT_EQ(QFileInfo(current()).size(), 0);
        // The same size shows that the old file was moved as a whole, not cut or copied in part.
        EXPECT_EQ(QFileInfo(folder() + QStringLiteral("/2026-03-01-09-05-07-042.log")).size(), GetParam().size);
    } else {
        EXPECT_EQ(folderFiles(), QStringList { QStringLiteral("appLogs-latest.log") });
        EXPECT_EQ(QFileInfo(current()).size(), GetParam().size);
    }
}

// One byte over the limit, exactly at the limit, and empty.
INSTANTIATE_TEST_SUITE_P(Sizes, RotationAtStart,
    ::testing::Values(RotationCase { kLimit + 1, true }, RotationCase { kLimit, false }, RotationCase { 0, false }));

TEST_F(LogFileOutputTest, TheRotationTimerRotatesAFileThatGrewPastTheLimit)
{
    LogFileOutput output(writer, options({}, std::chrono::milliseconds(30)));
    output.start();
    // Lets the work of start() finish while the file is still small, so that the rotation below
    // can only come from the timer.
    writer->drain();
    ASSERT_TRUE(makeFileOfSize(current(), kLimit + 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return folderFiles().size() == 2; }, 5000));
    output.output(LogLevel::error, QStringLiteral("after rotation"));
    writer->drain();
    // The output must write to the new file and not go on with the one that was renamed.
    EXPECT_EQ(fileLines(current()), QStringList { QStringLiteral("after rotation") });
}

TEST_F(LogFileOutputTest, RotationKeepsTheCurrentFileAndTheNewestRotatedFile)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QDateTime now = QDateTime::currentDateTime();
    // The ages are in seconds, two hours and one hour, and agree with the order of the names, so
    // "newest" means the same file by either measure.
    for (const auto &[name, age] :
        { std::pair { "2026-01-01-00-00-00-000.log", 7200 }, std::pair { "2026-02-01-00-00-00-000.log", 3600 } }) {
        QFile old(folder() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\n");
        ASSERT_TRUE(old.setFileTime(now.addSecs(-age), QFileDevice::FileModificationTime));
    }
    LogFileOutput output(writer, options());
    output.start();
    writer->drain();
    ASSERT_EQ(folderFiles().size(), 3); // nothing is deleted while the current file is small

    ASSERT_TRUE(makeFileOfSize(current(), kLimit + 1));
    // Asks for the check directly, as no rotation timer runs in this test.
    output.checkRotation();
    writer->drain();
    // Both older files are gone. The one just rotated is now the newest, so it is the one that
    // stays.
    EXPECT_EQ(folderFiles(),
        (QStringList { QStringLiteral("2026-03-01-09-05-07-042.log"), QStringLiteral("appLogs-latest.log") }));
}

TEST_F(LogFileOutputTest, AFailedRotationIsReportedAndLoggingGoesOn)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // A folder where the rotated file would go makes the rename fail.
    ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("/2026-03-01-09-05-07-042.log")));
    ASSERT_TRUE(makeFileOfSize(current(), kLimit + 1));
    LogFileOutput output(writer, options());
    output.start();
    output.output(LogLevel::error, QStringLiteral("still logging"));
    writer->drain();
    EXPECT_TRUE(console.lines().join(QLatin1Char('\n')).contains(QStringLiteral("log rotation failed")));
    QFile file(current());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // "still logging" and its line end are 14 bytes. Reading just the end avoids loading more than
    // 25 million bytes, and shows that the line was added to the file that could not be rotated.
    ASSERT_TRUE(file.seek(file.size() - 14));
    EXPECT_EQ(file.readAll(), QByteArray("still logging\n"));
}

TEST_F(LogFileOutputTest, AFileDeletedUnderTheAppIsStartedAgain)
{
    LogFileOutput output(writer, options());
    output.start();
    output.output(LogLevel::error, QStringLiteral("first"));
    writer->drain();
    // Takes away the folder as well as the file, so the output has to create both again for the
    // next line.
    ASSERT_TRUE(QDir(folder()).removeRecursively());

    output.output(LogLevel::error, QStringLiteral("second"));
    writer->drain();
    EXPECT_EQ(fileLines(current()), QStringList { QStringLiteral("second") });
    EXPECT_TRUE(console.lines().join(QLatin1Char('\n')).contains(QStringLiteral("the log file was removed")));
}

TEST_F(LogFileOutputTest, AFolderThatCannotBeCreatedFailsTheStart)
{
    QFile blocker(dir.path() + QStringLiteral("/QORlogs"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    LogFileOutput output(writer, options());
    // The failure reaches the caller of start() directly as an exception; AppLogs relies on this
    // kind of error to fail its own initialization.
    EXPECT_THROW(output.start(), std::runtime_error);
}

} // namespace
