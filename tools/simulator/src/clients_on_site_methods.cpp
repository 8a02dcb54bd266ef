// The visitors on the demo project's site. Loaded "clients_on_site" data answers
// as it stands; otherwise each request is a later moment: visitors come and go
// (every one stays for a few requests) and the time on the site grows. One of
// them left an e-mail address instead of a phone number.
#include "simulator.h"

#include <QDateTime>
#include <atomic>

namespace telvana::simulator
{

namespace
{

struct DemoVisitor {
    const char *name;
    const char *phone;
    const char *clientId;
    const char *page;
    int arrives; // the first request that sees the visitor
    int leaves; // the first request that does not any more
};

constexpr DemoVisitor kVisitors[] = {
    { "Olena Shevchenko", "+380 50 111 22 33", "GA1.2.1187364512.1765962011",
        "https://shop.example/product/alpine-down", 0, 4 },
    { "", "380671234567", "GA1.2.2093811744.1765960402", "https://shop.example/catalog/jackets?utm_source=google", 0,
        2 },
    { "Maria Kowalska", "maria.kowalska@example.com", "GA1.2.771203915.1765958820", "https://shop.example/delivery", 1,
        5 },
    { "Ivan Petrenko", "+380 93 123 00 08", "GA1.2.558120377.1765963310", "https://shop.example/cart", 2, 6 },
};

} // namespace

void registerClientsOnSiteMethods(Simulator &simulator)
{
    auto requests = std::make_shared<std::atomic<int>>(0);
    simulator.addRpcMethod(
        QStringLiteral("/integration"), QStringLiteral("getRealtimeUsers"), [requests](const RpcCall &call) -> Json {
            const Json &params = call.params;
            if (!params.is_object() || !params.contains("projectId") || !params["projectId"].is_number_integer())
                throw RpcError(-32602, QStringLiteral("Invalid params: projectId"));
            if (const auto loaded = call.simulator.fixtures().find(QStringLiteral("clients_on_site")))
                return *loaded;
            const int moment = (*requests)++ % 6;
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            Json visitors = Json::object();
            for (const DemoVisitor &v : kVisitors) {
                if (moment < v.arrives || moment >= v.leaves)
                    continue;
                const int seconds = 40 + 15 * (moment - v.arrives);
                visitors[v.clientId] = Json { { "fio", v.name }, { "userfield", v.phone },
                    { "pages", std::to_string(1 + moment - v.arrives) }, { "current_page", v.page },
                    { "calldate", std::to_string(now - seconds) }, { "client_id", v.clientId },
                    { "session_duration", seconds } };
            }
            return visitors;
        });
}

} // namespace telvana::simulator
