#pragma once

// Fakes and fixtures of the contact book screens: telephony, timers that the
// test fires by hand, and a loaded book with every kind of row.

#include "bloc/contact_book/call_actions.h"
#include "bloc/contact_book/contact_book_state.h"
#include "services/helpers/one_shot_timer.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace telvana::test
{

struct FakeCalls : CallActions {
    int live = 0;
    bool connected = false;
    QStringList called; // number|clientId
    QStringList transfers; // numbers
    int liveCallCount() const override { return live; }
    bool activeCallInProgress() const override { return connected; }
    void callTheNumber(const QString &number, const QString &clientId) override { called << number + "|" + clientId; }
    void blindTransfer(const QString &number) override { transfers << number; }
};

class ManualTimer : public OneShotTimer
{
public:
    void start(int milliseconds, std::function<void()> action) override
    {
        delay = milliseconds;
        pending = std::move(action);
    }
    void stop() override { pending = {}; }
    bool isActive() const override { return bool(pending); }
    void fire()
    {
        auto action = std::exchange(pending, {});
        if (action)
            action();
    }
    int delay = 0;
    std::function<void()> pending;
};

// Hands out manual timers and keeps them for the test (owned by their users).
struct ManualTimers {
    std::vector<ManualTimer *> made;
    std::function<std::unique_ptr<OneShotTimer>()> factory()
    {
        return [this] {
            auto timer = std::make_unique<ManualTimer>();
            made.push_back(timer.get());
            return timer;
        };
    }
    // Fires every pending timer of that delay.
    int fire(int delay)
    {
        int fired = 0;
        for (ManualTimer *t : std::vector<ManualTimer *>(made))
            if (t->isActive() && t->delay == delay) {
                t->fire();
                ++fired;
            }
        return fired;
    }
};

inline Employee employee(const char *ext, const char *fio, bool online, std::optional<QString> vrokId,
    QStringList departments = {}, bool me = false)
{
    Employee e;
    e.staffId = QStringLiteral("s") + ext;
    e.extensionNumber = QString::fromLatin1(ext);
    e.fio = QString::fromUtf8(fio);
    e.email = QString::fromLatin1(ext) + "@northwind.example";
    e.status = online ? EmployeeStatus::online : EmployeeStatus::offline;
    e.vrokId = std::move(vrokId);
    e.departments = std::move(departments);
    e.isCurrentUser = me;
    e.directions.main << EmployeeContact { EmployeeContactType::sip, QStringLiteral("sip_") + ext };
    return e;
}

// Rows: 214 the user (online), 1003 online with a messenger id, 1004 offline,
// 1005 online without a messenger id and without a department.
inline ContactBookLoadedState loadedBook()
{
    ContactBookLoadedState s;
    s.extensionNumber = QStringLiteral("214");
    s.host = QStringLiteral("northwind.example");
    s.onlyOnline = false;
    s.contactBook.employees = { employee("214", "Anna Petrova", true, QStringLiteral("vr-214"), { "301" }, true),
        employee("1003", "Boris Ivanov", true, QStringLiteral("vr-1003"), { "301" }),
        employee("1004", "Carla Mendes", false, std::nullopt, { "302" }),
        employee("1005", "Dmitri Orlov", true, std::nullopt) };
    s.contactBook.departments
        = { Department { "301", "Support", "5021", "2001" }, Department { "302", "Sales", "5021", "2002" } };
    return s;
}

} // namespace telvana::test
