#pragma once

#include "models/debug_level.h"

#include <QObject>
#include <QString>
#include <optional>

namespace telvana {

// The debug flags: the signed-in account's debug level and the switches of
// the debug settings file.
class AppDebug : public QObject {
    Q_OBJECT
public:
    bool localStorageEncryption() const { return m_localStorageEncryption; }
    bool objectIdentity() const { return m_objectIdentity; }
    bool sipLogs() const { return m_sipLogs; }
    std::optional<QString> debugProxy() const { return m_debugProxy; }
    DebugLevel debugLevel() const { return m_debugLevel; }
    bool isDebugEnabled() const { return m_debugLevel != DebugLevel::none; }

    void setDebugMode(DebugLevel level);

Q_SIGNALS:
    void debugLevelChanged(telvana::DebugLevel level);

private:
    bool m_localStorageEncryption = true;
    bool m_objectIdentity = true;
    bool m_sipLogs = false;
    std::optional<QString> m_debugProxy;
    DebugLevel m_debugLevel = DebugLevel::none;
};

// The process-wide debug flags.
AppDebug &appDebug();

} // namespace telvana
