#pragma once

#include "app/app.h"
#include "models/debug_level.h"
#include "models/json_read.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

namespace telvana
{

// The debug flags: the signed-in account's debug level and the switches of
// the debug settings file "debug.env" among the assets. The file is read once
// at start; its values are forgotten afterwards.
class AppDebug : public QObject, public App
{
    Q_OBJECT
public:
    static constexpr const char *kDefaultSettingsPath = ":/assets/debug.env";

    // `settingsPath`: where the debug settings file is read from (tests point
    // it at their own files).
    explicit AppDebug(QString settingsPath = QString::fromLatin1(kDefaultSettingsPath), QObject *parent = nullptr);

    bool localStorageEncryption() const { return m_localStorageEncryption; }
    bool objectIdentity() const { return m_objectIdentity; }
    bool sipLogs() const { return m_sipLogs; }
    std::optional<QString> debugProxy() const { return m_debugProxy; }
    DebugLevel debugLevel() const { return m_debugLevel; }
    bool isDebugEnabled() const { return m_debugLevel != DebugLevel::none; }
    const QString &settingsPath() const { return m_settingsPath; }

    // Logs and sets a level that differs from the current one; observers are
    // told through debugLevelChanged. An equal level changes nothing.
    void setDebugMode(DebugLevel level);

    // Applies the keys of the debug settings file being read (only while
    // initialization() runs and "QOR_DEBUG" is "true").
    void setDebugFromFile();

    // "QOR_DEBUG", "LOCAL_STORAGE_ENCRYPTION", "SIP_LOGS", "DEBUG_PROXY", in this order.
    Json toJson() const;

    QCoro::Task<> dispose() override;

Q_SIGNALS:
    void debugLevelChanged(telvana::DebugLevel level);

protected:
    // Reads the debug settings file. Always true: a missing, empty or broken
    // file leaves every flag at its creation value.
    QCoro::Task<bool> initialization() override;

private:
    bool fileValueIs(const char *key, const char *expected) const;

    QString m_settingsPath;
    QHash<QString, QString> m_fileValues;
    bool m_localStorageEncryption = true;
    bool m_objectIdentity = true;
    bool m_sipLogs = false;
    std::optional<QString> m_debugProxy;
    DebugLevel m_debugLevel = DebugLevel::none;
};

// The process-wide debug flags.
AppDebug &appDebug();

} // namespace telvana
