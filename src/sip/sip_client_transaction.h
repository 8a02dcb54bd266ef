#pragma once

#include "sip/sip_message.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTimer;

namespace telvana::sip
{

// One request this side sent and waits on an answer for (RFC 3261 17.1, over a
// reliable transport: no retransmissions, one time-out). It owns its timer; the
// only way it ends is being taken out of its table and destroyed.
class ClientTransaction
{
public:
    using ResponseHandler = std::function<void(const SipMessage &)>;

    ClientTransaction(QByteArray key, SipMessage request, ResponseHandler handler, QObject *timerParent);
    ~ClientTransaction();
    ClientTransaction(const ClientTransaction &) = delete;
    ClientTransaction &operator=(const ClientTransaction &) = delete;

    const QByteArray &key() const { return m_key; }
    const SipMessage &request() const { return m_request; }
    bool isInvite() const { return m_isInvite; }
    bool hasProvisional() const { return m_provisional; }
    const ResponseHandler &handler() const { return m_handler; }

    // A provisional answer came; an INVITE then waits for the callee as long as needed.
    void markProvisional();
    QTimer *timer() const { return m_timer; }

private:
    QByteArray m_key;
    SipMessage m_request;
    ResponseHandler m_handler;
    bool m_isInvite = false;
    bool m_provisional = false;
    QTimer *m_timer; // a child of the owner; let go with deleteLater when the transaction ends
};

// The client transactions of a user agent by key (the branch; a CANCEL under
// "<branch>|CANCEL").
class ClientTransactionTable
{
public:
    using Ptr = std::unique_ptr<ClientTransaction>;
    // Called (with the key) when a transaction's timer runs out while it is still in the table.
    using TimeoutHandler = std::function<void(const QByteArray &key)>;

    ClientTransactionTable(QObject *owner, TimeoutHandler onTimeout);

    ClientTransaction &start(
        const QByteArray &key, SipMessage request, ClientTransaction::ResponseHandler handler, int timeoutMs);
    ClientTransaction *find(const QByteArray &key) const;
    // Removes it; the caller ends it by letting the pointer go.
    Ptr take(const QByteArray &key);
    std::vector<Ptr> takeAll();
    bool isEmpty() const { return m_transactions.empty(); }
    std::size_t size() const { return m_transactions.size(); }

private:
    QObject *m_owner;
    TimeoutHandler m_onTimeout;
    std::map<QByteArray, Ptr> m_transactions;
};

} // namespace telvana::sip
