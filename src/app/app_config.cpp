/*
 * Holds the stage for the whole process: ensureInitialized() keeps the first non-null stage it is
 * given, and stage() hands out a reference to it or throws while none is set.
 */
#include "app/app_config.h"

#include "app/app_logs.h"

#include <stdexcept>

namespace telvana
{

void AppConfig::ensureInitialized(std::shared_ptr<const AppStage> stage)
{
    if (m_stage || !stage)
        return;
    m_stage = std::move(stage);
    log.d("AppConfig", QStringLiteral("ensureInitialized: stage:") + m_stage->name());
}

const AppStage &AppConfig::stage() const
{
    if (!m_stage)
        throw std::logic_error("AppConfig: the stage is read before it is set");
    return *m_stage;
}

AppConfig &appConfig()
{
    static AppConfig instance;
    return instance;
}

} // namespace telvana
