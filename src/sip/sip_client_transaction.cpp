/*
 * Keeps the requests that wait for an answer, each with its handler and a one-shot timer. start()
 * enters a transaction under its key and arms the timer; find() leaves it in the table, while
 * take() hands over its ownership. A time-out merely passes the key to the owner's callback, and
 * is ignored once the key has left the table.
 */
#include "sip/sip_client_transaction.h"

#include <QTimer>

namespace telvana::sip
{

ClientTransaction::ClientTransaction(QByteArray key, SipMessage request, ResponseHandler handler, QObject *timerParent)
    : m_key(std::move(key))
    , m_request(std::move(request))
    , m_handler(std::move(handler))
    , m_isInvite(m_request.method == "INVITE")
    , m_timer(new QTimer(timerParent))
{
    m_timer->setSingleShot(true);
}

ClientTransaction::~ClientTransaction()
{
    // The timer may be the one whose time-out is being delivered right now.
    m_timer->stop();
    m_timer->disconnect();
    m_timer->deleteLater();
}

// For other requests the timer runs on, so a provisional answer does not extend their wait.
void ClientTransaction::markProvisional()
{
    m_provisional = true;
    if (m_isInvite)
        m_timer->stop();
}

ClientTransactionTable::ClientTransactionTable(QObject *owner, TimeoutHandler onTimeout)
    : m_owner(owner)
    , m_onTimeout(std::move(onTimeout))
{
}

ClientTransaction &ClientTransactionTable::start(
    const QByteArray &key, SipMessage request, ClientTransaction::ResponseHandler handler, int timeoutMs)
{
    auto transaction = std::make_unique<ClientTransaction>(key, std::move(request), std::move(handler), m_owner);
    QObject::connect(transaction->timer(), &QTimer::timeout, m_owner, [this, key] {
        if (m_transactions.count(key))
            m_onTimeout(key);
    });
    transaction->timer()->start(timeoutMs);
    ClientTransaction &out = *transaction;
    // A transaction already held under this key is destroyed here without a call to its handler,
    // so keys have to be unique among running requests.
    m_transactions[key] = std::move(transaction);
    return out;
}

ClientTransaction *ClientTransactionTable::find(const QByteArray &key) const
{
    const auto it = m_transactions.find(key);
    return it == m_transactions.end() ? nullptr : it->second.get();
}

ClientTransactionTable::Ptr ClientTransactionTable::take(const QByteArray &key)
{
    const auto it = m_transactions.find(key);
    if (it == m_transactions.end())
        return nullptr;
    Ptr out = std::move(it->second);
    m_transactions.erase(it);
    return out;
}

// The table is empty before the caller handles the transactions, so requests started meanwhile are
// not mixed up with them.
std::vector<ClientTransactionTable::Ptr> ClientTransactionTable::takeAll()
{
    std::vector<Ptr> out;
    out.reserve(m_transactions.size());
    for (auto &[key, transaction] : m_transactions)
        out.push_back(std::move(transaction));
    m_transactions.clear();
    return out;
}

} // namespace telvana::sip
