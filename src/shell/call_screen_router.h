#pragma once

#include "bloc/voip/voip_event.h"
#include "bloc/voip/voip_state.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace telvana
{

// The router's rule for the call screen: when the VoIP state asks for it
// (`isAutoRouteToCallView` with a live active call), the request is taken back
// (AutoRouteToCallViewEvent false) and the call screen opens, once, on the next
// turn of the event loop. A dialog or sheet in front keeps it closed; any page
// in front (settings, a contact, a chat) does not.
class CallScreenRouter
{
public:
    struct Links {
        std::function<void(const VoIPEvent &)> send;
        std::function<void()> openCallScreen;
        // Whether a dialog or a bottom sheet lies in front.
        std::function<bool()> modalInFront;
    };

    CallScreenRouter(Links links, QObject *context);

    void follow(const VoIPState &state);

private:
    Links m_links;
    QPointer<QObject> m_context;
    bool m_pending = false;
};

} // namespace telvana
