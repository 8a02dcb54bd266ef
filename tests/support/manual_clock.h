#pragma once

// A clock the test moves by hand, in the forms the code takes "now": a local
// date-time and the milliseconds of the response caches.

#include <QDateTime>
#include <functional>

namespace telvana::test
{

struct ManualClock {
    QDateTime now { QDate(2026, 12, 17), QTime(10, 0, 0) };

    std::function<QDateTime()> local()
    {
        return [this] { return now; };
    }
    std::function<qint64()> cache()
    {
        return [this] { return now.toMSecsSinceEpoch(); };
    }
    void advanceSeconds(double seconds) { now = now.addMSecs(static_cast<qint64>(seconds * 1000)); }
};

} // namespace telvana::test
