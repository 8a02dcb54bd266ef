/*
 * Keeps an SQLite index of messenger media, with at most one file row and one thumbnail row for
 * each media row. The public operations hand post() a lambda that holds copies of its arguments
 * and works on the sqlite3 handle, then return a task that awaits the future. The handle is opened
 * on first need by connection(), which also upgrades the schema, and is closed on the instance's
 * own worker thread. SQL errors surface as MediaDatabaseError.
 */
#include "databases/media_database.h"

#include "app/app_logs.h"
#include "app/app_paths.h"
#include "app/user_only_permissions.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <variant>

namespace telvana
{

namespace
{

// The text comes from the latest call on the handle, so this has to run before another SQLite call
// on it replaces the error.
[[noreturn]] void fail(sqlite3 *db, const char *what)
{
    throw MediaDatabaseError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

using Value = std::variant<std::monostate, qint64, QString>;

Value text(const QString &value)
{
    return value;
}
// An empty optional becomes the monostate, which is bound as NULL; an optional holding an empty
// string stays text, so the two remain distinct in the table.
Value text(const std::optional<QString> &value)
{
    return value ? Value(*value) : Value();
}
// Times are stored as whole seconds since the epoch, so milliseconds are lost: 90.5 seconds after
// the epoch is stored as 90.
Value seconds(const std::optional<QDateTime> &value)
{
    return value ? Value(value->toSecsSinceEpoch()) : Value();
}
Value number(qint64 value)
{
    return value;
}
Value nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// One prepared statement; every value goes in as a bound parameter.
class Statement
{
public:
    // Values are bound in the order given, so the list must follow the order of the question marks
    // in the SQL.
    Statement(sqlite3 *db, const char *sql, std::initializer_list<Value> values = {})
        : m_db(db)
    {
        // Only the first statement of the text is compiled here; exec is the one for text without
        // parameters or results.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            fail(db, "prepare");
        // SQLite counts parameters from 1, but the result columns read below from 0.
        int index = 1;
        for (const Value &value : values) {
            int rc = SQLITE_OK;
            if (std::holds_alternative<qint64>(value)) {
                rc = sqlite3_bind_int64(m_stmt, index, std::get<qint64>(value));
            } else if (std::holds_alternative<QString>(value)) {
                const QByteArray utf8 = std::get<QString>(value).toUtf8();
                // SQLITE_TRANSIENT makes SQLite take its own copy; the buffer is gone at the end
                // of this branch, long before the first step.
                rc = sqlite3_bind_text(
                    m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_null(m_stmt, index);
            }
            if (rc != SQLITE_OK)
                fail(db, "bind");
            ++index;
        }
    }
    // Finalizing also ends the statement's hold on the database, which is why several callers
    // limit a Statement to a small block.
    ~Statement() { sqlite3_finalize(m_stmt); }
    // A copy would finalize the same handle twice.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // True while a row is there.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail(m_db, "step");
    }
    int run()
    {
        // Any rows are stepped over and dropped; the statement has to reach its end to take full
        // effect.
        while (step()) { }
        // This counts the rows the statement changed itself, without those removed by a cascade.
        // It is meaningful after INSERT, UPDATE or DELETE only, as other statements leave the
        // earlier count in place.
        return sqlite3_changes(m_db);
    }

    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    QString string(int column) const
    {
        // The text must be fetched before its length, because the first call may convert the value
        // to UTF-8 and the second then measures that form. The pointer is valid only until the
        // next step, and fromUtf8 copies from it.
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
    }
    std::optional<QString> optionalString(int column) const
    {
        return isNull(column) ? std::nullopt : std::optional<QString>(string(column));
    }
    std::optional<QDateTime> dateTime(int column) const
    {
        if (isNull(column))
            return std::nullopt;
        return QDateTime::fromSecsSinceEpoch(integer(column)); // local time
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite and is copied before it is freed; throwing first would
        // leak it.
        const std::string message = error ? error : "exec";
        sqlite3_free(error);
        throw MediaDatabaseError(message);
    }
}

// The order of these three lists is a contract with readMedia and readFile, which read by
// position. Adding a column also shifts the offsets in readJoined.
constexpr const char *mediaColumns
    = "m.id, m.media_id, m.user_id, m.dialog_id, m.message_id, m.type, m.download_status, "
      "m.created_at, m.updated_at";
constexpr const char *fileColumns
    = "f.id, f.messenger_media_id, f.name, f.file_path, f.task_id, f.created_at, f.updated_at";
constexpr const char *thumbnailColumns
    = "t.id, t.messenger_media_id, t.name, t.file_path, t.task_id, t.created_at, t.updated_at";

MessengerMediaData readMedia(const Statement &s, int at)
{
    MessengerMediaData row;
    row.id = s.integer(at);
    row.mediaId = s.string(at + 1);
    row.userId = s.string(at + 2);
    row.dialogId = s.string(at + 3);
    row.messageId = s.optionalString(at + 4);
    row.type = s.string(at + 5);
    row.downloadStatus = s.optionalString(at + 6);
    row.createdAt = s.dateTime(at + 7);
    row.updatedAt = s.dateTime(at + 8);
    return row;
}

// Also reads thumbnails, whose columns have the same layout.
std::optional<MediaFileData> readFile(const Statement &s, int at)
{
    // The id column cannot be NULL in a real row, so NULL here means that the outer join found no
    // partner.
    if (s.isNull(at))
        return std::nullopt;
    MediaFileData row;
    row.id = s.integer(at);
    row.messengerMediaId = s.integer(at + 1);
    row.name = s.string(at + 2);
    row.filePath = s.optionalString(at + 3);
    row.taskId = s.string(at + 4);
    row.createdAt = s.dateTime(at + 5);
    row.updatedAt = s.dateTime(at + 6);
    return row;
}

// The condition is pasted into the SQL, so callers pass fixed text with question marks and bind
// the values. The outer joins keep media that have no file or thumbnail yet.
QByteArray joinedSelect(const char *where)
{
    return QByteArray("SELECT ") + mediaColumns + ", " + fileColumns + ", " + thumbnailColumns
        + " FROM messenger_media m LEFT OUTER JOIN media_file f ON f.messenger_media_id = m.id"
          " LEFT OUTER JOIN media_thumbnail t ON t.messenger_media_id = m.id WHERE "
        + where;
}

MessengerMediaWithFiles readJoined(const Statement &s)
{
    // Nine media columns fill 0 to 8, so the file starts at 9; its seven columns end at 15 and the
    // thumbnail starts at 16.
    return { readMedia(s, 0), readFile(s, 9), readFile(s, 16) };
}

// Version 1: the three tables. Version 2: one row per media id and user, one file and
// one thumbnail row per media row (duplicates left by older versions are dropped first,
// keeping the oldest row).
void migrate(sqlite3 *db)
{
    // A new database reports version 0 and runs through both steps below; one at version 1 runs
    // only the second.
    int version = 0;
    {
        Statement s(db, "PRAGMA user_version");
        if (s.step())
            version = static_cast<int>(s.integer(0));
    }
    // A newer schema is refused before anything is written to it.
    if (version > MediaDatabase::schemaVersion)
        throw MediaDatabaseError("media database schema is newer than this application");
    if (version == MediaDatabase::schemaVersion)
        return;
    // IMMEDIATE takes the write lock at once, so a competing writer is met here and not halfway
    // through the changes.
    exec(db, "BEGIN IMMEDIATE");
    try {
        if (version < 1) {
            exec(db,
                "CREATE TABLE IF NOT EXISTS messenger_media ("
                "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, media_id TEXT NOT NULL, user_id TEXT NOT NULL, "
                "dialog_id TEXT NOT NULL, message_id TEXT NULL, type TEXT NOT NULL, download_status TEXT NULL, "
                "created_at INTEGER NULL, updated_at INTEGER NULL)");
            exec(db,
                "CREATE TABLE IF NOT EXISTS media_file ("
                "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                "messenger_media_id INTEGER NOT NULL REFERENCES messenger_media (id) ON DELETE CASCADE, "
                "name TEXT NOT NULL, file_path TEXT NULL, task_id TEXT NOT NULL, created_at INTEGER NULL, "
                "updated_at INTEGER NULL)");
            exec(db,
                "CREATE TABLE IF NOT EXISTS media_thumbnail ("
                "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                "messenger_media_id INTEGER NOT NULL REFERENCES messenger_media (id) ON DELETE CASCADE, "
                "name TEXT NOT NULL, file_path TEXT NULL, task_id TEXT NOT NULL, created_at INTEGER NULL, "
                "updated_at INTEGER NULL)");
        }
        if (version < 2) {
            // If rows 3 and 7 share a media id and user, row 3 stays.
            exec(db,
                "DELETE FROM messenger_media WHERE id NOT IN "
                "(SELECT MIN(id) FROM messenger_media GROUP BY media_id, user_id)");
            // Files and thumbnails are kept the other way round: of rows 4 and 9 for one media
            // row, the later row 9 stays.
            exec(db,
                "DELETE FROM media_file WHERE id NOT IN (SELECT MAX(id) FROM media_file GROUP BY messenger_media_id)");
            exec(db,
                "DELETE FROM media_thumbnail WHERE id NOT IN "
                "(SELECT MAX(id) FROM media_thumbnail GROUP BY messenger_media_id)");
            // The unique indexes can be built only once the duplicates are gone. The ON CONFLICT
            // clauses of the inserts name these columns and would fail to prepare without them.
            exec(db,
                "CREATE UNIQUE INDEX IF NOT EXISTS messenger_media_user_media ON messenger_media (media_id, user_id)");
            exec(db, "CREATE UNIQUE INDEX IF NOT EXISTS media_file_media ON media_file (messenger_media_id)");
            exec(db, "CREATE UNIQUE INDEX IF NOT EXISTS media_thumbnail_media ON media_thumbnail (messenger_media_id)");
        }
        // The version is written in the same transaction as the changes, so a failed upgrade
        // leaves both as they were. This number has to move together with schemaVersion, or the
        // early return above would not match.
        exec(db, "PRAGMA user_version = 2");
        exec(db, "COMMIT");
    } catch (...) {
        // The raw call ignores its own result; exec could throw here and hide the error that
        // caused the rollback.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// The public operations are plain functions that post their statement and hand the
// future to this one coroutine; no lambda or parameter lives in a coroutine frame.
template <typename T> QCoro::Task<T> awaitFuture(QFuture<T> future)
{
    // A void future has no value to hold in a variable, so it needs a branch of its own, chosen at
    // compile time.
    if constexpr (std::is_void_v<T>) {
        co_await future;
    } else {
        T result = co_await future;
        co_return result;
    }
}

} // namespace

MediaDatabase &MediaDatabase::instance()
{
    // The object is never deleted, so the destructor, which blocks on the worker thread, does not
    // run for it at exit.
    static MediaDatabase *database = new MediaDatabase(defaultFilePath()); // lives until the process ends
    return *database;
}

QString MediaDatabase::defaultFilePath()
{
    return QDir(appDataFolder()).filePath(QStringLiteral("media.sqlite"));
}

MediaDatabase::MediaDatabase(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    m_thread.setObjectName(QStringLiteral("MediaDatabase"));
    // The worker has no parent, because Qt does not move an object with a parent to another
    // thread. It is deleted through the thread's finished signal, connected before the thread
    // starts.
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

MediaDatabase::~MediaDatabase()
{
    // The close is queued behind calls already waiting for the worker, and this thread blocks
    // until it is done. Destroying the database from its own worker thread would therefore
    // deadlock.
    QMetaObject::invokeMethod(
        m_worker, [this] { closeConnection(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    // The thread must have ended before its QThread member is destroyed.
    m_thread.wait();
}

sqlite3 *MediaDatabase::connection()
{
    if (m_db)
        return m_db;
    log.d(this, QStringLiteral("_openConnection"));
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // The index names the files clients sent: only this user may read it
    // (SQLite gives its journal the same permissions).
    const QByteArray nativePath = QFile::encodeName(m_filePath);
    // O_EXCL creates the file only when it is missing, with the narrow mode from its first moment.
    // For a file that exists the call fails, and the next step sets the permissions instead.
    if (const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0)
        ::close(fd);
    QFile::setPermissions(m_filePath, kUserOnlyFile);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(m_filePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        // SQLite can return a handle even when opening fails, and it still has to be closed; the
        // message is copied first because it lives in that handle.
        sqlite3_close(db);
        throw MediaDatabaseError("open: " + message);
    }
    try {
        // Set before migrate so that its transaction waits up to 5000 ms for a lock held
        // elsewhere.
        sqlite3_busy_timeout(db, 5000);
        migrate(db);
        exec(db, "PRAGMA foreign_keys = ON");
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    // The handle is kept only after every step succeeded, so a failed opening is tried afresh by
    // the next call.
    m_db = db;
    return m_db;
}

void MediaDatabase::closeConnection()
{
    if (m_db) {
        sqlite3_close(m_db);
        // Clearing the pointer makes a second close do nothing and lets connection() open the file
        // again.
        m_db = nullptr;
    }
}

QCoro::Task<qint64> MediaDatabase::insertMedia(MessengerMediaCompanion media)
{
    log.d(this, QStringLiteral("insertMedia: mediaId: ") + media.mediaId);
    // The conflict branch assigns media_id to itself because DO NOTHING would return no row. If
    // row 5 already holds this media and user, 5 comes back and its dialog, type and status stay
    // as first stored.
    return awaitFuture(post<qint64>([media](sqlite3 *db) {
        // A second registration of the same media for the same user gets the row already there.
        Statement s(db,
            "INSERT INTO messenger_media (media_id, user_id, dialog_id, message_id, type, download_status, "
            "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT (media_id, user_id) DO UPDATE SET media_id = excluded.media_id RETURNING id",
            { text(media.mediaId), text(media.userId), text(media.dialogId), text(media.messageId), text(media.type),
                text(media.downloadStatus), seconds(media.createdAt), seconds(media.updatedAt) });
        if (!s.step())
            fail(db, "insertMedia");
        return s.integer(0);
    }));
}

QCoro::Task<qint64> MediaDatabase::insertMediaFile(MediaFileCompanion file)
{
    log.d(this, QStringLiteral("insertMediaFile: messengerMediaId: ") + QString::number(file.messengerMediaId));
    // A replacement keeps the id of the existing file row. The media row must exist already,
    // otherwise the foreign key makes the step throw.
    return awaitFuture(post<qint64>([file](sqlite3 *db) {
        // A media row holds one file: a new file replaces the one recorded before.
        Statement s(db,
            "INSERT INTO media_file (messenger_media_id, name, file_path, task_id, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (messenger_media_id) DO UPDATE SET name = excluded.name, "
            "file_path = excluded.file_path, task_id = excluded.task_id, created_at = excluded.created_at, "
            "updated_at = excluded.updated_at RETURNING id",
            { number(file.messengerMediaId), text(file.name), text(file.filePath), text(file.taskId),
                seconds(file.createdAt), seconds(file.updatedAt) });
        if (!s.step())
            fail(db, "insertMediaFile");
        return s.integer(0);
    }));
}

QCoro::Task<std::optional<MessengerMediaData>> MediaDatabase::getMedia(QString mediaId)
{
    log.d(this, QStringLiteral("getMedia: mediaId: ") + mediaId);
    return awaitFuture(post<std::optional<MessengerMediaData>>([mediaId](sqlite3 *db) {
        const QByteArray sql
            = QByteArray("SELECT ") + mediaColumns + " FROM messenger_media m WHERE m.media_id = ? LIMIT 1";
        Statement s(db, sql.constData(), { text(mediaId) });
        if (!s.step())
            return std::optional<MessengerMediaData>();
        return std::optional<MessengerMediaData>(readMedia(s, 0));
    }));
}

QCoro::Task<std::optional<MessengerMediaWithFiles>> MediaDatabase::getMediaEntity(qint64 entityId)
{
    log.d(this, QStringLiteral("getMediaEntity: entityId: ") + QString::number(entityId));
    return awaitFuture(post<std::optional<MessengerMediaWithFiles>>([entityId](sqlite3 *db) {
        Statement s(db, joinedSelect("m.id = ?").constData(), { number(entityId) });
        if (!s.step())
            return std::optional<MessengerMediaWithFiles>();
        auto row = readJoined(s);
        // The primary key and the unique indexes on the joined tables allow one row at most; a
        // second one means that this rule is broken.
        if (s.step())
            throw MediaDatabaseError("getMediaEntity: more than one row");
        return std::optional<MessengerMediaWithFiles>(row);
    }));
}

QCoro::Task<QMap<QString, MessengerMediaWithFiles>> MediaDatabase::getMediaForDialog(QString dialogId)
{
    log.d(this, QStringLiteral("getMediaForDialog: dialogId: ") + dialogId);
    return awaitFuture(post<QMap<QString, MessengerMediaWithFiles>>([dialogId](sqlite3 *db) {
        Statement s(db, joinedSelect("m.dialog_id = ?").constData(), { text(dialogId) });
        QMap<QString, MessengerMediaWithFiles> out;
        while (s.step()) {
            auto row = readJoined(s);
            // Inserting replaces an entry with the same media id, so the map holds one entry per
            // id; a dialog without media gives an empty map.
            out.insert(row.media.mediaId, row);
        }
        return out;
    }));
}

QCoro::Task<> MediaDatabase::updateMediaStatus(QString mediaId, TransferStatus status)
{
    const QString name = transferStatusName(status);
    log.d(this, QStringLiteral("updateMediaStatus: ") + name);
    return awaitFuture(post<void>([mediaId, name](sqlite3 *db) {
        qint64 id = 0;
        {
            Statement s(db, "SELECT id FROM messenger_media WHERE media_id = ? LIMIT 1", { text(mediaId) });
            // An unknown media id is an error here, whereas the other updates report it by
            // returning 0.
            if (!s.step())
                throw MediaDatabaseError("updateMediaStatus: no element");
            id = s.integer(0);
        }
        // The temporary Statement lives to the end of this full expression, long enough for run().
        Statement(db, "UPDATE messenger_media SET download_status = ?, updated_at = ? WHERE id = ?",
            { text(name), nowSeconds(), number(id) })
            .run();
    }));
}

QCoro::Task<int> MediaDatabase::updateMediaMessageId(QString mediaId, QString messageId)
{
    log.d(this,
        QStringLiteral("updateMediaMessageId: mediaId: ") + mediaId + QStringLiteral(", messageId: ") + messageId);
    return awaitFuture(post<int>([mediaId, messageId](sqlite3 *db) {
        // The match is on media id alone, so the returned count covers the rows of all users who
        // have this media; 0 means there was none.
        return Statement(db, "UPDATE messenger_media SET message_id = ?, updated_at = ? WHERE media_id = ?",
            { text(messageId), nowSeconds(), text(mediaId) })
            .run();
    }));
}

QCoro::Task<int> MediaDatabase::updateMediaFileType(QString mediaId, QString type)
{
    log.d(this, QStringLiteral("updateMediaFileType: mediaId: ") + mediaId + QStringLiteral(", type: ") + type);
    return awaitFuture(post<int>([mediaId, type](sqlite3 *db) {
        return Statement(db, "UPDATE messenger_media SET type = ?, updated_at = ? WHERE media_id = ?",
            { text(type), nowSeconds(), text(mediaId) })
            .run();
    }));
}

QCoro::Task<std::optional<QString>> MediaDatabase::getTaskId(QString mediaId)
{
    log.d(this, QStringLiteral("getTaskId: mediaId: ") + mediaId);
    return awaitFuture(post<std::optional<QString>>([mediaId](sqlite3 *db) {
        Statement s(db,
            "SELECT f.task_id FROM messenger_media m LEFT OUTER JOIN media_file f ON f.messenger_media_id = m.id "
            "WHERE m.media_id = ?",
            { text(mediaId) });
        if (!s.step())
            return std::optional<QString>();
        // An empty result has two causes: no such media, or media without a file row, for which
        // the outer join yields NULL.
        auto taskId = s.optionalString(0);
        if (s.step())
            throw MediaDatabaseError("getTaskId: more than one row");
        return taskId;
    }));
}

QCoro::Task<std::optional<QString>> MediaDatabase::getMediaFilePath(qint64 messengerMediaId)
{
    log.d(this, QStringLiteral("getMediaFilePath: messengerMediaId: ") + QString::number(messengerMediaId));
    return awaitFuture(post<std::optional<QString>>([messengerMediaId](sqlite3 *db) {
        Statement s(
            db, "SELECT file_path FROM media_file WHERE messenger_media_id = ? LIMIT 1", { number(messengerMediaId) });
        if (!s.step())
            return std::optional<QString>();
        // A file row without a path gives the same empty result as no file row.
        return s.optionalString(0);
    }));
}

QCoro::Task<int> MediaDatabase::removeMediaFile(qint64 messengerMediaId)
{
    log.d(this, QStringLiteral("removeMediaFile: messengerMediaId: ") + QString::number(messengerMediaId));
    return awaitFuture(post<int>([messengerMediaId](sqlite3 *db) {
        // Only the index entry goes: the media row stays, and the file on disk is not touched.
        return Statement(db, "DELETE FROM media_file WHERE messenger_media_id = ?", { number(messengerMediaId) }).run();
    }));
}

QCoro::Task<int> MediaDatabase::deleteDialogMedia(QString dialogId)
{
    log.d(this, QStringLiteral("deleteDialogMedia: dialogId: ") + dialogId);
    return awaitFuture(post<int>([dialogId](sqlite3 *db) {
        // File and thumbnail rows go with their media row through the cascade but are not counted:
        // three media with two files return 3.
        return Statement(db, "DELETE FROM messenger_media WHERE dialog_id = ?", { text(dialogId) }).run();
    }));
}

QCoro::Task<QStringList> MediaDatabase::getUsersAllDialogIds(QString userId)
{
    log.d(this, QStringLiteral("getUsersAllDialogIds: userId: ") + userId);
    return awaitFuture(post<QStringList>([userId](sqlite3 *db) {
        Statement s(db, "SELECT dialog_id FROM messenger_media WHERE user_id = ? ORDER BY id", { text(userId) });
        QStringList out;
        while (s.step()) {
            const QString dialogId = s.string(0);
            // Each dialog is kept at its first appearance, so rows for A, B, A give A, B.
            if (!out.contains(dialogId))
                out << dialogId;
        }
        return out;
    }));
}

QCoro::Task<> MediaDatabase::clearDatabase()
{
    log.d(this, QStringLiteral("clearDatabase"));
    return awaitFuture(post<void>([](sqlite3 *db) {
        // One transaction covers the three tables, so a failure leaves them all filled. Children
        // are deleted before the media rows they refer to. The schema version stays, as do the
        // AUTOINCREMENT counters, so old ids are not handed out again.
        exec(db, "BEGIN IMMEDIATE");
        try {
            exec(db, "DELETE FROM media_file");
            exec(db, "DELETE FROM media_thumbnail");
            exec(db, "DELETE FROM messenger_media");
            exec(db, "COMMIT");
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }));
}

QCoro::Task<int> MediaDatabase::storedSchemaVersion()
{
    return awaitFuture(post<int>([](sqlite3 *db) {
        // Reads the number recorded in the file itself, not the schemaVersion constant.
        Statement s(db, "PRAGMA user_version");
        return s.step() ? static_cast<int>(s.integer(0)) : 0;
    }));
}

} // namespace telvana
