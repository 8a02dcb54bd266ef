/*
 * Serves JSON maps from m_plain, a decoded copy of what PreferencesStore holds in file form.
 * init() opens the file and decodeAll() fills the copy; get() then reads only the copy, while
 * set() and remove() change both sides. Protected keys make a detour through DataProtection, which
 * may suspend, so the file side of a set() can lag behind the copy.
 */
#include "data_providers/local_storage/preferences_local_storage.h"

#include "app/app_logs.h"
#include "data_providers/local_storage/preferences_store.h"

#include <QPointer>

namespace telvana
{

PreferencesLocalStorage::PreferencesLocalStorage(
    std::shared_ptr<DataProtection> protection, QString filePath, QObject *parent)
    : QObject(parent)
    , m_protection(std::move(protection))
    , m_store(std::make_unique<PreferencesStore>(std::move(filePath)))
{
}

PreferencesLocalStorage::~PreferencesLocalStorage() = default;

bool PreferencesLocalStorage::isProtectedKey(const QString &key)
{
    return key == QStringLiteral("_user") || key == QStringLiteral("settings");
}

QString PreferencesLocalStorage::filePath() const
{
    return m_store->filePath();
}

bool PreferencesLocalStorage::flush()
{
    return m_store->flush();
}

QCoro::Task<> PreferencesLocalStorage::init()
{
    log.d(this, QStringLiteral("init"));
    if (m_initialized)
        throw std::logic_error("local storage is already initialised");
    m_initialized = true;
    m_store->open();
    co_await decodeAll();
}

QCoro::Task<> PreferencesLocalStorage::decodeAll()
{
    m_plain.clear();
    // names() returns a separate list that lives as long as the loop, so changes to the store
    // during a suspension do not disturb the iteration.
    for (const QString &name : m_store->names()) {
        const QString stored = m_store->value(name).value_or(QString());
        if (!isProtectedKey(name)) {
            m_plain.insert(name, stored);
            continue;
        }
        const auto result = co_await m_protection->unprotect(QByteArray::fromBase64(stored.toLatin1()));
        if (result.status == DataProtection::Status::ok)
            m_plain.insert(name, QString::fromUtf8(result.data));
        else
            log.e(this, QStringLiteral("get"), LogError(QStringLiteral("cannot unprotect ") + name));
    }
}

std::optional<Json> PreferencesLocalStorage::get(const QString &key)
{
    log.d(this, QStringLiteral("get"));
    auto it = m_plain.constFind(key);
    if (it == m_plain.constEnd())
        return std::nullopt;
    try {
        Json map = json::parse(it->toStdString());
        if (!map.is_object())
            return std::nullopt;
        return map;
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("get"), error);
        return std::nullopt;
    }
}

// For a protected key the task may suspend after the copy is updated. The key is a reference that
// is read again afterwards, so the caller has to keep it alive until the task ends.
QCoro::Task<> PreferencesLocalStorage::set(const QString &key, const Json &map)
{
    log.d(this, QStringLiteral("set"));
    const QString text = QString::fromStdString(map.dump());
    m_plain.insert(key, text); // a get right after sees the new value
    if (!isProtectedKey(key)) {
        m_store->setValue(key, text);
        co_return;
    }
    // The object may be destroyed while protect() is pending; the guard prevents touching its
    // members then.
    QPointer<PreferencesLocalStorage> self(this);
    const auto result = co_await m_protection->protect(text.toUtf8());
    if (!self)
        co_return;
    // On failure the new text stays in memory for this run, and the file entry keeps its previous
    // content.
    if (result.status != DataProtection::Status::ok) {
        log.e(this, QStringLiteral("set"), LogError(QStringLiteral("per-user protection unavailable")));
        co_return;
    }
    // If A and then B are set and A's protection finishes last, the copy holds B, so A is not
    // written over it. A removed key gives an empty string, which no JSON text equals.
    if (m_plain.value(key) == text) // not replaced or removed meanwhile
        m_store->setValue(key, QString::fromLatin1(result.data.toBase64()));
}

QCoro::Task<> PreferencesLocalStorage::remove(const QString &key)
{
    log.d(this, QStringLiteral("remove"));
    m_plain.remove(key);
    m_store->remove(key);
    co_return;
}

QCoro::Task<> PreferencesLocalStorage::reload()
{
    log.d(this, QStringLiteral("reload"));
    try {
        // Pending writes go out first, because the reload replaces the in-memory entries with the
        // file's content.
        m_store->flush();
        m_store->reload();
        co_await decodeAll();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("reload"), error);
    }
}

} // namespace telvana
