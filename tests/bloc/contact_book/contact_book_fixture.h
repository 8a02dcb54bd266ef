/*
 * Lets a test add events to the bloc and observe the result in three places: the current state,
 * the list of recorded states and the requests the simulator received. Answers arrive while the
 * event loop runs, so a test adds an event and then spins until its condition holds. The age of
 * the cache follows the clock member, which real waiting does not move; a test has to call advance
 * for that.
 */
#pragma once

// The contact book state object over the real repositories and an in-process
// simulator serving the demo project (a few dozen colleagues, several pages of
// clients), with a hand-moved clock for the five-second cache.

#include "bloc/base/fake_listener_registries.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "data_providers/local_storage/local_storage.h"
#include "data_providers/service/service_simulator.h"
#include "data_providers/user_data_provider.h"
#include "repositories/contact_book_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"
#include "support/await.h"
#include "tools/simulator/in_process_simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace telvana::test
{

class MemoryStorage : public LocalStorage
{
public:
    // Each coroutine finishes without suspending, so a stored value can be read right after the
    // call.
    QCoro::Task<> init() override { co_return; }
    std::optional<Json> get(const QString &key) override
    {
        const auto it = values.find(key);
        if (it == values.end())
            return std::nullopt;
        return *it;
    }
    QCoro::Task<> set(const QString &key, const Json &map) override
    {
        values.insert(key, map);
        co_return;
    }
    QCoro::Task<> remove(const QString &key) override
    {
        values.remove(key);
        co_return;
    }
    QCoro::Task<> reload() override { co_return; }
    QString filePath() const override { return {}; }
    bool flush() override { return true; }

    QHash<QString, Json> values;
};

// Runs the event loop until `done` or five seconds pass.
template <typename F> bool spinUntil(F done, int limitMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time, so one that already holds returns without
    // processing events. It is called many times and must have no side effects.
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // Asked once more, so that a condition met during the last round still counts.
    return done();
}

struct ContactBookFixture {
    ContactBookFixture()
    {
        users->setUser(testUser());
        const ApiEndpoints endpoints
            = ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.sim.httpPort())));
        // Both clock functions read the same member at the time of the call, so one advance moves
        // them together.
        repository = std::make_shared<ContactBookRepository>(
            StoredUserAccess { [this] { return users->getUser(); }, [this](const User &u) { users->setUser(u); } },
            std::make_shared<MiniCrmAPIDataProvider>(ServiceSimulator::client(), endpoints),
            std::make_shared<EmployeesAPIDataProvider>(ServiceSimulator::client(), endpoints),
            std::make_shared<DepartmentsDataProvider>(ServiceSimulator::client(), endpoints), [this] { return now; },
            [this] { return now.toMSecsSinceEpoch(); });
        bloc = createBloc<ContactBookBloc>(std::make_shared<UserRepository>(users, nullptr, nullptr), repository,
            std::make_shared<TelephonyDataStoreRepository>(), lifecycle, internet);
        bloc->subscribe(&context, [this](const ContactBookState &s) { states.append(s); });
    }
    // Closing finishes before any member is destroyed, while the repository, the server and the
    // list the subscription writes to still exist.
    ~ContactBookFixture() { waitOrThrow(bloc->close()); }

    // Null in any state but loaded, so a test waits before it dereferences the result.
    const ContactBookLoadedState *loaded() const { return loadedContactBook(bloc->state()); }
    // Without a condition any loaded state will do; a condition is only ever called with a loaded
    // state.
    bool waitLoaded(std::function<bool(const ContactBookLoadedState &)> also = {})
    {
        return spinUntil([&] { return loaded() && (!also || also(*loaded())); });
    }
    int requests(const std::string &what) const
    {
        int n = 0;
        // One name serves for both an RPC method and a path. The default covers requests that
        // carry no RPC method.
        for (const Json &r : server.sim.receivedRequests())
            n += (r.value("rpcMethod", std::string()) == what || r["path"] == what) ? 1 : 0;
        return n;
    }
    void pushPresence(const QString &extension, bool online)
    {
        server.control("POST", QStringLiteral("push"),
            { { "channel", "/notify/5021" },
                { "message",
                    { { "eventid", "staffPresence" },
                        { "text", { { "extensionNumber", extension.toStdString() }, { "status", online } } } } } });
    }
    void advance(int seconds) { now = now.addSecs(seconds); }

    // Declared first, so it is running when the constructor reads its port and is destroyed after
    // the bloc and repository that use it.
    InProcessSimulator server;
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    std::shared_ptr<UserDataProvider> users = std::make_shared<UserDataProvider>(storage);
    QDateTime now { QDate(2026, 12, 17), QTime(10, 0, 0) };
    std::shared_ptr<ContactBookRepository> repository;
    FakeLifecycle lifecycle;
    FakeInternet internet;
    QObject context;
    std::unique_ptr<ContactBookBloc> bloc;
    QList<ContactBookState> states;
};

inline std::optional<Employee> employeeByExtension(const ContactBookLoadedState &state, const QString &extension)
{
    return state.contactBook.getEmployeeByExtensionNumber(extension);
}

} // namespace telvana::test
