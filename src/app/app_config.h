#pragma once

#include "app/app_stage.h"

#include <memory>

namespace telvana
{

// The configuration: the current stage, set once at start.
class AppConfig
{
public:
    // Sets the stage and logs it; the stage never changes afterwards (a
    // second call keeps the first stage).
    void ensureInitialized(std::shared_ptr<const AppStage> stage);
    bool hasStage() const { return m_stage != nullptr; }
    // Reading the stage before it is set is a programming error: throws std::logic_error.
    const AppStage &stage() const;

private:
    std::shared_ptr<const AppStage> m_stage;
};

// The process-wide configuration.
AppConfig &appConfig();

} // namespace telvana
