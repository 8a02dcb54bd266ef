#pragma once

#include "app/app_logs.h"

#include <QCoroTask>
#include <QString>
#include <exception>
#include <utility>

namespace telvana::core_bloc_detail
{

// Runs a repository call nobody waits for, logging its failure.
template <class T> QCoro::Task<> detached(QCoro::Task<T> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        log.e(LogTag("CoreBloc"), what, error);
    }
}

} // namespace telvana::core_bloc_detail
