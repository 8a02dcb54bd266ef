#pragma once

#include <functional>
#include <memory>

namespace telvana
{

// What the connectivity watcher tells one listener: the internet came back or
// was lost, the public IP address changed, or the network connection changed.
// Any callback may be left empty.
struct InternetConnectionListener {
    std::function<void()> onInternetOnline;
    std::function<void()> onInternetOffline;
    std::function<void()> onIPAddressChanged;
    std::function<void()> onNetworkChanged;
};

// The side of the connectivity watcher that state objects see. A record is
// identified by its pointer: removing it removes exactly that registration.
class InternetListenerRegistry
{
public:
    virtual ~InternetListenerRegistry() = default;
    virtual void addListener(std::shared_ptr<const InternetConnectionListener> listener) = 0;
    virtual void removeListener(const std::shared_ptr<const InternetConnectionListener> &listener) = 0;
};

} // namespace telvana
