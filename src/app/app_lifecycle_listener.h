#pragma once

#include <functional>

namespace telvana
{

// The callbacks one state object gives the life-cycle watcher. An empty
// callback is skipped. The owner keeps the record alive while it is
// registered and removes it (by address) before destroying it.
struct AppLifecycleListener {
    std::function<void()> onDetached;
    std::function<void()> onResumed;
    std::function<void()> onInactive;
    std::function<void()> onHidden;
    std::function<void()> onPaused;
};

} // namespace telvana
