#pragma once

#include <functional>
#include <memory>

namespace telvana {

// What the life-cycle watcher tells one listener: the window was detached,
// resumed, made inactive, hidden or paused. Any callback may be left empty.
struct AppLifecycleListener {
    std::function<void()> onDetached;
    std::function<void()> onResumed;
    std::function<void()> onInactive;
    std::function<void()> onHidden;
    std::function<void()> onPaused;
};

// The side of the life-cycle watcher that state objects see. A record is
// identified by its pointer: removing it removes exactly that registration.
class LifecycleListenerRegistry {
public:
    virtual ~LifecycleListenerRegistry() = default;
    virtual void addListener(std::shared_ptr<const AppLifecycleListener> listener) = 0;
    virtual void removeListener(const std::shared_ptr<const AppLifecycleListener> &listener) = 0;
};

} // namespace telvana
