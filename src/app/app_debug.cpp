/*
 * Turns the debug settings file into process-wide flags. initialization() parses the file into
 * m_fileValues, setDebugFromFile() copies the recognised keys into the flags when QOR_DEBUG is
 * true, and the parsed values are then cleared. Level changes go through setDebugMode(), which
 * tells observers, while the other flags change without a signal.
 */
#include "app/app_debug.h"

#include "app/app_logs.h"
#include "app/dot_env.h"

#include <QFile>
#include <cstdio>

namespace telvana
{

AppDebug::AppDebug(QString settingsPath, QObject *parent)
    : QObject(parent)
    , m_settingsPath(std::move(settingsPath))
{
}

void AppDebug::setDebugMode(DebugLevel level)
{
    if (level == m_debugLevel)
        return;
    log.d(this, QStringLiteral("setDebugMode: ") + debugLevelName(level));
    // The level is stored before the signal goes out, so an observer that reads debugLevel()
    // already sees the new one.
    m_debugLevel = level;
    Q_EMIT debugLevelChanged(level);
}

bool AppDebug::fileValueIs(const char *key, const char *expected) const
{
    const auto it = m_fileValues.constFind(QString::fromLatin1(key));
    // An absent key matches neither "true" nor "false", so SIP_LOGS stays off and
    // LOCAL_STORAGE_ENCRYPTION stays on when the file does not mention them.
    if (it == m_fileValues.cend())
        return false;
    return it->toLower() == QString::fromLatin1(expected).toLower();
}

void AppDebug::setDebugFromFile()
{
    setDebugMode(DebugLevel::admin);
    if (fileValueIs("LOCAL_STORAGE_ENCRYPTION", "false"))
        m_localStorageEncryption = false;
    m_objectIdentity = fileValueIs("OBJECT_IDENTITY", "true");
    m_sipLogs = fileValueIs("SIP_LOGS", "true");
    const auto proxy = m_fileValues.constFind(QStringLiteral("DEBUG_PROXY"));
    m_debugProxy = proxy == m_fileValues.cend() ? std::nullopt : std::optional<QString>(proxy->toLower());
}

QCoro::Task<bool> AppDebug::initialization()
{
    log.d(this, QStringLiteral("initialization"));
    QFile file(m_settingsPath);
    QByteArray text;
    // A file that cannot be opened leaves the text empty and takes the same path as an empty file.
    if (file.open(QIODevice::ReadOnly))
        text = file.readAll();
    QStringList problems;
    const auto parsed = text.trimmed().isEmpty() ? std::nullopt : DotEnv::parse(text, &problems);
    for (const QString &problem : problems)
        std::fprintf(stderr, "AppDebug: %s ignored: %s\n", qUtf8Printable(m_settingsPath), qUtf8Printable(problem));
    if (!parsed) {
        if (!text.trimmed().isEmpty())
            std::fprintf(
                stderr, "AppDebug: %s is not UTF-8 text; debug settings ignored\n", qUtf8Printable(m_settingsPath));
        log.d(this, QStringLiteral("initialization: no debug config"));
        co_return true;
    }
    // setDebugFromFile() reads these values through the member, so they must be stored before that
    // call and cleared only after it.
    m_fileValues = *parsed;
    if (fileValueIs("QOR_DEBUG", "true"))
        setDebugFromFile();
    m_fileValues.clear();
    co_return true;
}

Json AppDebug::toJson() const
{
    Json json = Json::object();
    json["QOR_DEBUG"] = isDebugEnabled();
    json["LOCAL_STORAGE_ENCRYPTION"] = m_localStorageEncryption;
    json["SIP_LOGS"] = m_sipLogs;
    json["DEBUG_PROXY"] = m_debugProxy ? Json(m_debugProxy->toStdString()) : Json(nullptr);
    return json;
}

QCoro::Task<> AppDebug::dispose()
{
    setDebugMode(DebugLevel::none);
    m_localStorageEncryption = true;
    m_sipLogs = false;
    m_debugProxy.reset();
    co_await App::dispose();
}

AppDebug &appDebug()
{
    static AppDebug instance;
    return instance;
}

} // namespace telvana
