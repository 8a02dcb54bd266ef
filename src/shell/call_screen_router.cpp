/*
 * Opens the call screen when a VoIP state asks for it, at most once per queued request.
 */
#include "shell/call_screen_router.h"

#include "app/app_logs.h"
#include "bloc/core/core_main_rules.h"

#include <QTimer>
#include <memory>

namespace telvana
{

CallScreenRouter::CallScreenRouter(Links links, QObject *context)
    : m_links(std::move(links))
    , m_context(context)
{
}

void CallScreenRouter::follow(const VoIPState &state)
{
    if (m_pending || !m_context)
        return;
    const bool modal = m_links.modalInFront && m_links.modalInFront();
    if (!shouldAutoRouteToCallView(state, modal))
        return;
    m_pending = true;
    log.d(QStringLiteral("CallScreenRouter"), QStringLiteral("follow: the VoIP state asks for the call screen"));
    // Deferred to the event loop, so the screen is not opened inside follow(). Until it runs,
    // m_pending makes follow() ignore further states.
    QTimer::singleShot(0, m_context, [this] {
        m_pending = false;
        if (m_links.send)
            m_links.send(AutoRouteToCallViewEvent { false });
        if (m_links.openCallScreen)
            m_links.openCallScreen();
    });
}

} // namespace telvana
