#pragma once

#include "api/api_client.h"
#include "api/api_exceptions.h"
#include "data_providers/api_endpoints.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

namespace telvana
{

// The base of every back-end data provider: a thin adapter without state of
// its own that owns one ApiClient (never shared with another provider).
//
// The request pattern of every operation:
//   log.d(this, debugLine("authSips", {{"username", login}, ...}));
//   try { ...build, send, read... }
//   catch (...) { rethrowAs("authSips", std::current_exception()); }
// or, for a coroutine body, `co_return co_await guarded<T>("authSips", [&]() -> QCoro::Task<T> {...});`
class APIDataProvider
{
public:
    explicit APIDataProvider(
        std::unique_ptr<ApiClient> client = nullptr, ApiEndpoints endpoints = ApiEndpoints::fromEnv());
    virtual ~APIDataProvider();

    APIDataProvider(const APIDataProvider &) = delete;
    APIDataProvider &operator=(const APIDataProvider &) = delete;

    ApiClient &client() const { return *m_client; }
    const ApiEndpoints &endpoints() const { return m_endpoints; }

    // Logs "getDateFrom: daysPeriod:<n>" and gives the local date (yyyy-MM-dd)
    // of the moment daysPeriod times 86,400 seconds before now.
    QString getDateFrom(int daysPeriod) const;
    static QString dateFrom(int daysPeriod, const QDateTime &now);

    // "<operation>: key:value key:value" (no argument: "<operation>").
    static QString debugLine(
        const QString &operation, std::initializer_list<std::pair<QString, QString>> arguments = {});

    // Writes the operation's error line and throws the failure as an
    // ApiException: a failure kind unchanged, anything else mapped.
    [[noreturn]] void rethrowAs(const QString &operation, std::exception_ptr error) const;

    // Runs `body` inside the guarded block of the request pattern.
    template <typename T> QCoro::Task<T> guarded(QString operation, std::function<QCoro::Task<T>()> body) const
    {
        std::exception_ptr failure;
        try {
            co_return co_await body();
        } catch (...) {
            failure = std::current_exception();
        }
        rethrowAs(operation, failure);
    }

private:
    std::unique_ptr<ApiClient> m_client;
    ApiEndpoints m_endpoints;
};

} // namespace telvana
