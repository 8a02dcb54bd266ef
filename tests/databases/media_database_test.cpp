/*
 * Exercises MediaDatabase on a real SQLite file in a temporary directory, checking results through
 * its own asynchronous methods and through a raw sqlite3 connection beside it. The fixture
 * supplies only a path, so a test can prepare the file beforehand or open it twice to imitate a
 * restart. Rows come from two builders, and the id returned by insertMedia links a media row to
 * its file row and to the joined read. Tasks are awaited before the raw connection looks, so it
 * sees finished work. The final test covers only the text and JSON forms of the row structs.
 */
#include "databases/media_database.h"
#include "databases/media_database_rows.h"
#include "support/await.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace telvana;
using telvana::test::waitOrThrow;

namespace
{

// Builds an insertable row with a message id derived from the media id: "m1" gives "msg-m1".
// updatedAt stays unset, which lets tests see whether an update filled it.
MessengerMediaCompanion media(
    const QString &mediaId, const QString &dialogId, const QString &userId = QStringLiteral("u1"))
{
    MessengerMediaCompanion row;
    row.mediaId = mediaId;
    row.userId = userId;
    row.dialogId = dialogId;
    row.messageId = QStringLiteral("msg-") + mediaId;
    row.type = QStringLiteral("image");
    row.downloadStatus = QStringLiteral("enqueued");
    // The current time usually carries milliseconds; the first test relies on the stored value
    // having lost them.
    row.createdAt = QDateTime::currentDateTime();
    return row;
}

// Takes the numeric row id returned by insertMedia, not the textual media id. The path is only
// text, "x.png" giving "/tmp/x.png"; no such file is created.
MediaFileCompanion file(qint64 messengerMediaId, const QString &name, const QString &taskId = QStringLiteral("t1"))
{
    MediaFileCompanion row;
    row.messengerMediaId = messengerMediaId;
    row.name = name;
    row.filePath = QStringLiteral("/tmp/") + name;
    row.taskId = taskId;
    row.createdAt = QDateTime::currentDateTime();
    return row;
}

// Counts through a separate connection, so it sees rows that the joined reads would hide, such as
// files whose media is gone. Call it once the database has created its tables, since opening a
// missing path would create an empty file.
int countRows(const QString &path, const char *table)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt *stmt = nullptr;
    // A table name cannot be a bound parameter in SQL, so it is concatenated; callers pass
    // literals.
    sqlite3_prepare_v2(db, (std::string("SELECT COUNT(*) FROM ") + table).c_str(), -1, &stmt, nullptr);
    sqlite3_step(stmt);
    const int count = sqlite3_column_int(stmt, 0);
    // The statement has to be finalised first, because sqlite3_close refuses to close a connection
    // that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

class MediaDatabaseTest : public ::testing::Test
{
protected:
    // A fresh directory per test, removed with its contents when the fixture is destroyed, which
    // is after the databases local to the test body have gone.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("media.sqlite")); }
};

} // namespace

// The inner scope ends the first database object before the second one opens the same path, so the
// row can only come from the file.
TEST_F(MediaDatabaseTest, CreatesTheFileOnFirstStatementAndReusesItOnTheNextStart)
{
    {
        MediaDatabase db(path());
        // Constructing the object must not touch the disk; the insert below is what creates the
        // file and its schema.
        EXPECT_FALSE(QFile::exists(path()));
        const qint64 id = waitOrThrow(db.insertMedia(media(QStringLiteral("m1"), QStringLiteral("d1"))));
        EXPECT_GT(id, 0);
        EXPECT_EQ(waitOrThrow(db.storedSchemaVersion()), MediaDatabase::schemaVersion);
    }
    MediaDatabase again(path());
    const auto row = waitOrThrow(again.getMedia(QStringLiteral("m1")));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->dialogId, QStringLiteral("d1"));
    EXPECT_EQ(row->messageId, QStringLiteral("msg-m1"));
    EXPECT_EQ(row->downloadStatus, QStringLiteral("enqueued"));
    // Whole seconds only.
    ASSERT_TRUE(row->createdAt.has_value());
    EXPECT_EQ(row->createdAt->time().msec(), 0);
    // An insert leaves updatedAt null; the update test further down shows it being set.
    EXPECT_FALSE(row->updatedAt.has_value());
}

TEST_F(MediaDatabaseTest, OnlyTheUserMayReadTheFile)
{
    // Qt reports the owner's rights under both the Owner and the User flags when the owner runs
    // the process, so both belong to the allowed set. Masking it out leaves group, other and
    // execute bits, which must be none.
    constexpr QFileDevice::Permissions userOnly
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    // With umask 022 a new file would normally be readable by group and others, so a strict umask
    // on the machine cannot make the test pass by itself. The mask is process-wide and is
    // therefore restored at the end.
    const mode_t before = ::umask(022);
    {
        MediaDatabase db(path());
        waitOrThrow(db.insertMedia(media(QStringLiteral("m1"), QStringLiteral("d1"))));
        EXPECT_EQ(QFileInfo(path()).permissions() & ~userOnly, QFileDevice::Permissions());
    }
    // A file an earlier version left open to others is narrowed on the next start.
    ASSERT_TRUE(QFile::setPermissions(path(), userOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    {
        MediaDatabase db(path());
        // The read has to precede the permission check: the file is opened, and its rights
        // narrowed, only with the first statement.
        EXPECT_TRUE(waitOrThrow(db.getMedia(QStringLiteral("m1"))).has_value());
        EXPECT_EQ(QFileInfo(path()).permissions() & ~userOnly, QFileDevice::Permissions());
    }
    ::umask(before);
}

// Dialog d2 is the control: its media and file must survive the deletion of d1.
TEST_F(MediaDatabaseTest, DeletingADialogCascadesToItsFilesAndThumbnailsOnly)
{
    MediaDatabase db(path());
    const qint64 a = waitOrThrow(db.insertMedia(media(QStringLiteral("a"), QStringLiteral("d1"))));
    const qint64 b = waitOrThrow(db.insertMedia(media(QStringLiteral("b"), QStringLiteral("d2"))));
    waitOrThrow(db.insertMediaFile(file(a, QStringLiteral("a.png"))));
    waitOrThrow(db.insertMediaFile(file(b, QStringLiteral("b.png"))));
    {
        // A thumbnail row as an older version could have left one.
        sqlite3 *raw = nullptr;
        sqlite3_open(path().toUtf8().constData(), &raw);
        // The row is attached to media a, so the cascade has a thumbnail to remove as well as a
        // file.
        sqlite3_exec(raw,
            ("INSERT INTO media_thumbnail (messenger_media_id, name, task_id) VALUES (" + std::to_string(a)
                + ", 't.png', 'x')")
                .c_str(),
            nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    // The joined read returns the media with its file and thumbnail as optional parts; both must
    // be there before the deletion for the later counts to mean anything.
    const auto joined = waitOrThrow(db.getMediaEntity(a));
    ASSERT_TRUE(joined.has_value());
    ASSERT_TRUE(joined->file.has_value());
    ASSERT_TRUE(joined->thumbnail.has_value());
    EXPECT_EQ(joined->thumbnail->name, QStringLiteral("t.png"));

    // The result counts media rows only: 1, although a file and a thumbnail go with it. The tables
    // go from 2, 2 and 1 rows to 1, 1 and 0.
    EXPECT_EQ(waitOrThrow(db.deleteDialogMedia(QStringLiteral("d1"))), 1);
    EXPECT_EQ(countRows(path(), "messenger_media"), 1);
    EXPECT_EQ(countRows(path(), "media_file"), 1);
    EXPECT_EQ(countRows(path(), "media_thumbnail"), 0);
    EXPECT_TRUE(waitOrThrow(db.getMediaForDialog(QStringLiteral("d1"))).isEmpty());
    const auto d2 = waitOrThrow(db.getMediaForDialog(QStringLiteral("d2")));
    ASSERT_EQ(d2.size(), 1);
    // The dialog's media are keyed by media id, here "b".
    EXPECT_EQ(d2.value(QStringLiteral("b")).file->name, QStringLiteral("b.png"));
}

TEST_F(MediaDatabaseTest, ConcurrentInsertsOfOneMediaLeaveOneRowThatStaysReadable)
{
    MediaDatabase db(path());
    // Issued together, as two registrations of one message would.
    auto first = db.insertMedia(media(QStringLiteral("m1"), QStringLiteral("d1")));
    // QCoro tasks start when created, so the second insert is under way before the first has been
    // awaited.
    auto second = db.insertMedia(media(QStringLiteral("m1"), QStringLiteral("d1")));
    const qint64 id1 = waitOrThrow(std::move(first));
    const qint64 id2 = waitOrThrow(std::move(second));
    // The second insert reports the id of the existing row, so both callers can attach files to
    // the same media.
    EXPECT_EQ(id1, id2);
    EXPECT_EQ(countRows(path(), "messenger_media"), 1);

    // Two completed downloads of it: one file row, so the joined reads keep working.
    waitOrThrow(db.insertMediaFile(file(id1, QStringLiteral("one.png"), QStringLiteral("t1"))));
    // A second file for the same media takes the place of the first: one row remains, with task t2
    // and name two.png.
    waitOrThrow(db.insertMediaFile(file(id1, QStringLiteral("two.png"), QStringLiteral("t2"))));
    EXPECT_EQ(countRows(path(), "media_file"), 1);
    EXPECT_EQ(waitOrThrow(db.getTaskId(QStringLiteral("m1"))), QStringLiteral("t2"));
    const auto entity = waitOrThrow(db.getMediaEntity(id1));
    ASSERT_TRUE(entity.has_value());
    EXPECT_EQ(entity->file->name, QStringLiteral("two.png"));
}

TEST_F(MediaDatabaseTest, UpdatesAndLookupsFollowTheMediaId)
{
    MediaDatabase db(path());
    auto row = media(QStringLiteral("m1"), QStringLiteral("d1"));
    // Starts without a message id, so the value read back later can only come from
    // updateMediaMessageId.
    row.messageId.reset();
    const qint64 id = waitOrThrow(db.insertMedia(row));
    // A media without a file and an unknown media both give nullopt, so this call cannot tell them
    // apart.
    EXPECT_EQ(waitOrThrow(db.getTaskId(QStringLiteral("m1"))), std::nullopt);
    EXPECT_EQ(waitOrThrow(db.getTaskId(QStringLiteral("none"))), std::nullopt);
    // File paths are looked up by the numeric row id, whereas task ids go by the textual media id.
    EXPECT_EQ(waitOrThrow(db.getMediaFilePath(id)), std::nullopt);

    // The status is stored as the enumerator's name, "waitingToRetry", in the same text column
    // that held "enqueued".
    waitOrThrow(db.updateMediaStatus(QStringLiteral("m1"), TransferStatus::waitingToRetry));
    // The two updates here return the number of rows changed.
    EXPECT_EQ(waitOrThrow(db.updateMediaMessageId(QStringLiteral("m1"), QStringLiteral("msg"))), 1);
    EXPECT_EQ(waitOrThrow(db.updateMediaFileType(QStringLiteral("m1"), QStringLiteral("file"))), 1);
    const auto read = waitOrThrow(db.getMedia(QStringLiteral("m1")));
    EXPECT_EQ(read->downloadStatus, QStringLiteral("waitingToRetry"));
    EXPECT_EQ(read->messageId, QStringLiteral("msg"));
    EXPECT_EQ(read->type, QStringLiteral("file"));
    EXPECT_TRUE(read->updatedAt.has_value());

    // A status update for an unknown media throws instead of passing unnoticed.
    EXPECT_THROW(
        waitOrThrow(db.updateMediaStatus(QStringLiteral("missing"), TransferStatus::complete)), MediaDatabaseError);

    waitOrThrow(db.insertMediaFile(file(id, QStringLiteral("x.png"))));
    EXPECT_EQ(waitOrThrow(db.getMediaFilePath(id)), QStringLiteral("/tmp/x.png"));
    // Removal takes the id that insertMedia returned and reports one deleted row; the path lookup
    // then gives nullopt again.
    EXPECT_EQ(waitOrThrow(db.removeMediaFile(id)), 1);
    EXPECT_EQ(waitOrThrow(db.getMediaFilePath(id)), std::nullopt);
}

TEST_F(MediaDatabaseTest, ListsAUsersDialogsInOrderAndClearsEverything)
{
    MediaDatabase db(path());
    waitOrThrow(db.insertMedia(media(QStringLiteral("a"), QStringLiteral("d2"))));
    waitOrThrow(db.insertMedia(media(QStringLiteral("b"), QStringLiteral("d1"))));
    waitOrThrow(db.insertMedia(media(QStringLiteral("c"), QStringLiteral("d2"))));
    waitOrThrow(db.insertMedia(media(QStringLiteral("d"), QStringLiteral("d9"), QStringLiteral("other"))));
    // Media a, b and c lie in d2, d1 and d2: each dialog is listed once, and the order is not
    // alphabetical. d9 belongs to another user and is left out.
    EXPECT_EQ(waitOrThrow(db.getUsersAllDialogIds(QStringLiteral("u1"))), QStringList({ "d2", "d1" }));
    EXPECT_TRUE(waitOrThrow(db.getUsersAllDialogIds(QStringLiteral("nobody"))).isEmpty());

    // Clearing is not limited to one user: the count below includes the row of "other".
    waitOrThrow(db.clearDatabase());
    EXPECT_EQ(countRows(path(), "messenger_media"), 0);
    EXPECT_EQ(countRows(path(), "media_file"), 0);
    EXPECT_EQ(countRows(path(), "media_thumbnail"), 0);
}

TEST_F(MediaDatabaseTest, ValuesAreBoundNeverSpliced)
{
    MediaDatabase db(path());
    // Spliced into a statement, this text would close the string literal and drop the table.
    // Bound, it is an ordinary value that must come back unchanged.
    const QString hostile = QStringLiteral("x'); DROP TABLE messenger_media; --");
    waitOrThrow(db.insertMedia(media(hostile, hostile)));
    EXPECT_EQ(waitOrThrow(db.getMedia(hostile))->dialogId, hostile);
    // One deleted row shows that the table still exists and that the whole text was matched.
    EXPECT_EQ(waitOrThrow(db.deleteDialogMedia(hostile)), 1);
}

TEST_F(MediaDatabaseTest, MigratesAVersionOneFileWithDuplicates)
{
    {
        sqlite3 *raw = nullptr;
        sqlite3_open(path().toUtf8().constData(), &raw);
        // The version 1 tables have no uniqueness rule, so the same media can be stored twice,
        // with ids 1 and 2. Both file rows refer to media 1, and user_version marks the file as
        // needing migration.
        sqlite3_exec(raw,
            "CREATE TABLE messenger_media (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, media_id TEXT NOT NULL, "
            "user_id TEXT NOT NULL, dialog_id TEXT NOT NULL, message_id TEXT NULL, type TEXT NOT NULL, "
            "download_status TEXT NULL, created_at INTEGER NULL, updated_at INTEGER NULL);"
            "CREATE TABLE media_file (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, messenger_media_id INTEGER "
            "NOT NULL REFERENCES messenger_media (id) ON DELETE CASCADE, name TEXT NOT NULL, file_path TEXT NULL, "
            "task_id TEXT NOT NULL, created_at INTEGER NULL, updated_at INTEGER NULL);"
            "CREATE TABLE media_thumbnail (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, messenger_media_id "
            "INTEGER NOT NULL REFERENCES messenger_media (id) ON DELETE CASCADE, name TEXT NOT NULL, file_path "
            "TEXT NULL, task_id TEXT NOT NULL, created_at INTEGER NULL, updated_at INTEGER NULL);"
            "INSERT INTO messenger_media (media_id, user_id, dialog_id, type) VALUES ('m1','u1','d1','image');"
            "INSERT INTO messenger_media (media_id, user_id, dialog_id, type) VALUES ('m1','u1','d1','image');"
            "INSERT INTO media_file (messenger_media_id, name, task_id) VALUES (1, 'a', 't1');"
            "INSERT INTO media_file (messenger_media_id, name, task_id) VALUES (1, 'b', 't2');"
            "PRAGMA user_version = 1;",
            nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    MediaDatabase db(path());
    // The first statement runs the migration. Media row 1 must be the one kept, since the file
    // rows point to it.
    const auto entity = waitOrThrow(db.getMediaEntity(1));
    ASSERT_TRUE(entity.has_value());
    // Of the two files the later one survives, "b" with task t2, the same outcome as inserting a
    // second file in the current schema.
    EXPECT_EQ(entity->file->name, QStringLiteral("b"));
    EXPECT_EQ(waitOrThrow(db.getTaskId(QStringLiteral("m1"))), QStringLiteral("t2"));
    EXPECT_EQ(countRows(path(), "messenger_media"), 1);
    // A literal here, unlike the schemaVersion constant used earlier, so raising the schema
    // version means changing this line too.
    EXPECT_EQ(waitOrThrow(db.storedSchemaVersion()), 2);
}

TEST(MediaDatabaseRowsTest, PrintAndJsonFormsNameEveryField)
{
    // Only the required fields are set; the optional ones must appear as null in both forms rather
    // than be left out.
    MessengerMediaData row;
    row.id = 3;
    row.mediaId = QStringLiteral("m1");
    row.userId = QStringLiteral("u1");
    row.dialogId = QStringLiteral("d1");
    row.type = QStringLiteral("image");
    EXPECT_EQ(toString(row),
        QStringLiteral("MessengerMediaData(id: 3, mediaId: m1, userId: u1, dialogId: d1, messageId: null, "
                       "type: image, downloadStatus: null, createdAt: null, updatedAt: null)"));
    // Compared as text, so the order of the keys is fixed along with their values.
    EXPECT_EQ(toJson(row).dump(),
        R"({"id":3,"mediaId":"m1","userId":"u1","dialogId":"d1","messageId":null,"type":"image","downloadStatus":null,"createdAt":null,"updatedAt":null})");
    MediaFileData file;
    file.id = 1;
    file.messengerMediaId = 3;
    file.name = QStringLiteral("a.png");
    file.taskId = QStringLiteral("t");
    // The caller supplies the type name to print, so one struct serves files and thumbnails. The
    // comparison stops after filePath and leaves the remaining fields open.
    EXPECT_TRUE(
        toString(file, "MediaThumbnailData")
            .startsWith(QStringLiteral("MediaThumbnailData(id: 1, messengerMediaId: 3, name: a.png, filePath: null")));
    EXPECT_EQ(toJson(file)["taskId"], "t");
}
