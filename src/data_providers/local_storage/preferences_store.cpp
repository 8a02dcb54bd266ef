/*
 * Holds named texts in memory and mirrors them to a JSON file. Changes go through scheduleWrite(),
 * which marks the store dirty and queues one flush() on the event loop; flush() writes the whole
 * map, not single entries. open() replaces the map with the file's content, so callers flush
 * before reloading.
 */
#include "data_providers/local_storage/preferences_store.h"

#include "app/app_logs.h"
#include "app/app_paths.h"
#include "models/json_read.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace telvana
{

PreferencesStore::PreferencesStore(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath.isEmpty() ? defaultFilePath() : std::move(filePath))
{
    // Without an application object there is no quit signal to connect to, and the flush in the
    // destructor is what remains.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
}

PreferencesStore::~PreferencesStore()
{
    // Covers a store destroyed before its queued write runs; the timer is tied to this object and
    // dies with it.
    flush();
}

QString PreferencesStore::defaultFilePath()
{
    return appDataFolder() + QStringLiteral("/preferences.json");
}

void PreferencesStore::open()
{
    m_entries.clear();
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + m_filePath.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray text = file.readAll();
    // A file with only white space counts as an empty store and never reaches the parser, so it is
    // not a format error.
    if (text.trimmed().isEmpty())
        return;
    const Json parsed = json::parse(text);
    if (!parsed.is_object())
        throw json::FormatError("", "preferences file is not a JSON object");
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        // One value of another type rejects the file: {"a": 1} throws with "a" as the place of the
        // error.
        if (!it.value().is_string())
            throw json::FormatError(it.key(), "expected string, got " + json::typeName(it.value()));
        m_entries.insert(
            QString::fromStdString(it.key()), QString::fromStdString(it.value().get_ref<const std::string &>()));
    }
}

std::optional<QString> PreferencesStore::value(const QString &name) const
{
    auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

void PreferencesStore::setValue(const QString &name, const QString &value)
{
    m_entries.insert(name, value);
    scheduleWrite();
}

void PreferencesStore::remove(const QString &name)
{
    // Removing an absent name does not cause a write.
    if (m_entries.remove(name) > 0)
        scheduleWrite();
}

void PreferencesStore::clear()
{
    m_entries.clear();
    scheduleWrite();
}

void PreferencesStore::scheduleWrite()
{
    // Three setValue() calls in one handler start one timer and write the file once.
    m_dirty = true;
    if (m_writeScheduled)
        return;
    m_writeScheduled = true;
    // Several writes in one pass of the event loop reach the file once.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the flush so that later changes can queue a new write even if this one
        // fails.
        m_writeScheduled = false;
        flush();
    });
}

bool PreferencesStore::flush()
{
    // Also makes the queued timer harmless when someone has already flushed directly.
    if (!m_dirty)
        return true;
    // Sorted names keep the file stable between writes.
    QStringList sorted = m_entries.keys();
    sorted.sort();
    Json object = Json::object();
    for (const QString &name : sorted)
        object[name.toStdString()] = m_entries.value(name).toStdString();
    const QByteArray text = QByteArray::fromStdString(object.dump(1));

    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        log.e(this, QStringLiteral("flush"), LogError(file.errorString()));
        return false;
    }
    // Set before the text is written, so the temporary file does not hold it under wider
    // permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text);
    if (!file.commit()) {
        log.e(this, QStringLiteral("flush"), LogError(file.errorString()));
        return false;
    }
    QFile::setPermissions(m_filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Reached only after the commit: a failed write stays dirty and is tried again by the next
    // flush.
    m_dirty = false;
    return true;
}

} // namespace telvana
