/*
 * Collects log lines in memory and passes them in batches to the log writer thread, which alone
 * touches the open file. LogFileOutput guards the waiting lines with a mutex and posts jobs; State
 * holds the file and does the writing, rotating and deleting inside those jobs. The jobs share
 * ownership of State, so they can still run after the LogFileOutput is gone. Lines may arrive
 * before start(), but they wait until the file has been opened.
 */
#include "app/log_file_output.h"

#include "app/log_printer.h"
#include "app/log_writer.h"
#include "app/user_only_permissions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <future>
#include <stdexcept>

namespace telvana
{

// Everything below runs on the log writer thread only.
struct LogFileOutput::State {
    QString folder;
    QString path;
    QString fileName;
    qint64 maxFileSize = 0;
    int rotatedFilesKept = 1;
    LogConsoleSink console;
    QFile file;

    // Goes to the console, because the log file is the very thing that failed.
    void report(const QString &text) const { console(QStringLiteral("AppLogs: ") + text); }

    bool open()
    {
        if (file.isOpen())
            return true;
        if (!LogFileOutput::ensureFolder(folder)) {
            report(QStringLiteral("cannot create the log folder ") + folder);
            return false;
        }
        file.setFileName(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append, kUserOnlyFile)) {
            report(QStringLiteral("cannot open the log file ") + path + QStringLiteral(": ") + file.errorString());
            return false;
        }
        // The mode given to open() counts only when the file is created; this also narrows a file
        // that existed before.
        file.setPermissions(kUserOnlyFile);
        return true;
    }

    void close()
    {
        if (file.isOpen()) {
            file.flush();
            file.close();
        }
    }

    void write(const QStringList &lines)
    {
        // The file may have been deleted (or its folder emptied) under us:
        // writing on into the unlinked file would lose every later line.
        if (file.isOpen() && !QFileInfo::exists(path)) {
            report(QStringLiteral("the log file was removed; starting a new one at ") + path);
            file.close();
        }
        if (!file.isOpen() && !open()) {
            // These lines are dropped, not kept for later; the next batch tries to open the file
            // again.
            report(QStringLiteral("%1 log lines could not be written").arg(lines.size()));
            return;
        }
        QByteArray bytes;
        for (const QString &line : lines) {
            // One event's lines are joined by CR LF and followed by one LF.
            QString event = line;
            event.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            bytes += event.toUtf8();
            bytes += '\n';
        }
        // The flush hands QFile's own buffer to the system, so a full disk shows up here and not
        // at some later write.
        if (file.write(bytes) != bytes.size() || !file.flush())
            report(QStringLiteral("writing the log file failed: ") + file.errorString());
    }

    void rotate(const QString &stamp)
    {
        try {
            const QFileInfo info(path);
            // A file of exactly maxFileSize stays; one byte more rotates it.
            if (!info.exists() || info.size() <= maxFileSize)
                return;
            // Must come before the rename: Windows refuses to rename the open file, and elsewhere
            // the handle would go on writing into the renamed one.
            close();
            const QString rotated = folder + QLatin1Char('/') + stamp + QStringLiteral(".log");
            if (!QFile::rename(path, rotated))
                throw std::runtime_error(("cannot rename " + path + " to " + rotated).toStdString());
            deleteOldFiles();
            if (!open())
                throw std::runtime_error("cannot open a new log file");
        } catch (const std::exception &error) {
            report(QStringLiteral("log rotation failed: ") + QString::fromUtf8(error.what()));
            // After a failed rename this reopens the old file for appending, so logging goes on
            // and the next check tries again.
            close();
            open();
        }
    }

    void deleteOldFiles()
    {
        QFileInfoList rotated;
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            // Any other file in the folder counts as a rotated one, whatever its name, so the
            // folder must belong to the log alone.
            if (entry.fileName() != fileName)
                rotated.append(entry);
        }
        if (rotated.size() <= rotatedFilesKept)
            return;
        // Oldest first, with the name settling equal times, so that the loop below deletes from
        // the front. With one file kept and two found, only index 0 goes.
        std::sort(rotated.begin(), rotated.end(), [](const QFileInfo &a, const QFileInfo &b) {
            const auto ta = a.lastModified();
            const auto tb = b.lastModified();
            return ta != tb ? ta < tb : a.fileName() < b.fileName();
        });
        for (qsizetype i = 0; i < rotated.size() - rotatedFilesKept; ++i) {
            if (!QFile::remove(rotated[i].absoluteFilePath()))
                report(QStringLiteral("cannot delete the old log file ") + rotated[i].absoluteFilePath());
        }
    }
};

bool LogFileOutput::ensureFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // Applied to a folder that already existed too.
    QFile::setPermissions(folder, kUserOnlyFolder);
    return QFileInfo(folder).isDir();
}

LogFileOutput::LogFileOutput(std::shared_ptr<LogWriter> writer, LogFileOutputOptions options)
    : m_writer(std::move(writer))
    , m_options(std::move(options))
    , m_state(std::make_shared<State>())
{
    // The defaults are filled in before State copies the console, since report() calls it without
    // a check and an empty std::function would throw.
    if (!m_options.clock)
        m_options.clock = systemLogTime;
    if (!m_options.console)
        m_options.console = printToStandardOutput;
    m_state->folder = m_options.folder;
    m_state->fileName = m_options.fileName;
    m_state->path = filePath();
    m_state->maxFileSize = m_options.maxFileSize;
    m_state->rotatedFilesKept = m_options.rotatedFilesKept;
    m_state->console = m_options.console;
    m_writeTimer.setTimerType(Qt::CoarseTimer);
    m_rotationTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_writeTimer, &QTimer::timeout, this, [this] { flush(); });
    connect(&m_rotationTimer, &QTimer::timeout, this, [this] { checkRotation(); });
}

LogFileOutput::~LogFileOutput()
{
    close();
}

QString LogFileOutput::filePath() const
{
    return m_options.folder + QLatin1Char('/') + m_options.fileName;
}

void LogFileOutput::start()
{
    if (m_started)
        return;
    if (!ensureFolder(m_options.folder))
        throw std::runtime_error(("cannot create the log folder " + m_options.folder).toStdString());
    std::promise<bool> opened;
    auto result = opened.get_future();
    // The job may refer to the local promise because get() below waits for it. If the writer never
    // runs the job, start() never returns.
    m_writer->post([state = m_state, &opened] { opened.set_value(state->open()); });
    if (!result.get())
        throw std::runtime_error(("cannot open the log file " + filePath()).toStdString());
    {
        // Lines that arrived before the file was open go out now if one of
        // them would have been written at once.
        std::lock_guard lock(m_mutex);
        m_started = true;
        // Same thresholds as output(): with a buffer of 1000, the 1001st line would have forced a
        // write, so exactly 1000 go on waiting.
        if (m_pendingUrgent || m_pending.size() > m_options.bufferSize)
            flushLocked();
    }
    if (m_options.writeInterval.count() > 0)
        m_writeTimer.start(m_options.writeInterval);
    if (m_options.rotationInterval.count() > 0)
        m_rotationTimer.start(m_options.rotationInterval);
    // Needs m_started to be set, and catches a file left too large by an earlier run.
    checkRotation();
}

void LogFileOutput::output(LogLevel level, const QString &line)
{
    std::lock_guard lock(m_mutex);
    if (level >= LogLevel::warning) {
        // Joins the queue before the flush, so the quieter lines that led up to a warning are
        // written ahead of it.
        m_pending.append(line);
        if (!m_started)
            m_pendingUrgent = true;
        flushLocked();
        return;
    }
    if (m_pending.size() >= m_options.bufferSize)
        flushLocked();
    m_pending.append(line);
}

void LogFileOutput::flush()
{
    std::lock_guard lock(m_mutex);
    flushLocked();
}

// The caller must hold m_mutex. Posting under the lock keeps batches in the order in which their
// lines arrived.
void LogFileOutput::flushLocked()
{
    if (m_pending.isEmpty() || !m_started)
        return;
    m_writer->post([state = m_state, lines = std::exchange(m_pending, {})] { state->write(lines); });
}

void LogFileOutput::checkRotation()
{
    if (!m_started || m_closed)
        return;
    // Waiting lines are queued first, so they count towards the size and land in the file they
    // belong to.
    flush();
    m_writer->post([state = m_state, stamp = LogPrinter::rotationStamp(m_options.clock())] { state->rotate(stamp); });
}

// Call it on the object's own thread, as QTimer demands. Timers stop first, then the last lines
// are queued ahead of the job that closes the file. A second call, such as the destructor's, does
// nothing.
void LogFileOutput::close()
{
    if (m_closed)
        return;
    m_writeTimer.stop();
    m_rotationTimer.stop();
    if (m_started) {
        flush();
        m_writer->post([state = m_state] { state->close(); });
    }
    m_closed = true;
}

} // namespace telvana
