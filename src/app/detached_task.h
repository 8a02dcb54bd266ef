#pragma once

#include "app/app_logs.h"

#include <QCoroTask>
#include <QString>
#include <exception>
#include <utility>

namespace telvana
{

// Lets work that nobody waits for run to its end: a failure is logged under
// `tag` and `where`, never thrown. The work must not need its caller: it may
// outlive it.
//
//   runDetached(m_repositories.events.connect(), this, QStringLiteral("_runEvents"));
template <class T> void runDetached(QCoro::Task<T> task, LogTag tag, QString where)
{
    [](QCoro::Task<T> running, LogTag tag, QString where) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception &error) {
            log.e(tag, where, error);
        } catch (...) {
            log.e(tag, where, "unknown failure");
        }
    }(std::move(task), std::move(tag), std::move(where));
}

} // namespace telvana
