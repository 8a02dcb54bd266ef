#include "app/app_debug.h"

namespace telvana {

void AppDebug::setDebugMode(DebugLevel level)
{
    if (level == m_debugLevel)
        return;
    m_debugLevel = level;
    Q_EMIT debugLevelChanged(level);
}

AppDebug &appDebug()
{
    static AppDebug instance;
    return instance;
}

} // namespace telvana
