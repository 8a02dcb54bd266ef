/*
 * Switches one way from queue to signal: after the first take(), m_taken stays true and later
 * calls return an empty list.
 */
#include "app/deep_link_source.h"

namespace telvana
{

void DeepLinkSource::push(const QString &uri)
{
    if (m_taken)
        Q_EMIT linkReceived(uri);
    else
        m_pending.append(uri);
}

QStringList DeepLinkSource::take()
{
    m_taken = true;
    return std::exchange(m_pending, {});
}

} // namespace telvana
