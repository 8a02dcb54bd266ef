#pragma once

#include "data_providers/service/service_simulator.h"
#include "repositories/stored_user_access.h"
#include "support/manual_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

namespace telvana::test
{

// The stored user kept in memory, as the local store would keep it.
struct UserStore {
    std::optional<User> user;
    int writes = 0;
    StoredUserAccess access()
    {
        return { [this] { return user; },
            [this](const User &u) {
                user = u;
                ++writes;
            } };
    }
};

// Runs the event loop until `done` (a background refresh) or five seconds pass.
template <typename F> bool runUntil(F done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// The requests the simulator received with this JSON-RPC method or REST path.
inline int countOf(const ServiceSimulator &server, const std::string &what)
{
    int n = 0;
    for (const Json &r : server.requests())
        n += (r.value("rpcMethod", std::string()) == what || r["path"] == what) ? 1 : 0;
    return n;
}

} // namespace telvana::test
