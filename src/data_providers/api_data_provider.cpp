/*
 * Gives back-end providers their client, their addresses and a shared way to log calls and
 * failures. An operation logs its debugLine() first, and whatever it throws goes through
 * rethrowAs(), so callers meet one family of exceptions.
 */
#include "data_providers/api_data_provider.h"

#include "api/api_response.h"
#include "app/app_logs.h"

#include <QStringList>

namespace telvana
{

APIDataProvider::APIDataProvider(std::unique_ptr<ApiClient> client, ApiEndpoints endpoints)
    : m_client(client ? std::move(client) : std::make_unique<ApiClient>())
    , m_endpoints(std::move(endpoints))
{
}

APIDataProvider::~APIDataProvider() = default;

QString APIDataProvider::dateFrom(int daysPeriod, const QDateTime &now)
{
    // Widened before the multiplication: 30,000 days are 2,592,000,000 seconds, more than an int
    // holds. A day is a fixed 86,400 seconds, so a clock change in between can move the local
    // date.
    const QDateTime moment = now.addSecs(-static_cast<qint64>(daysPeriod) * 86400).toLocalTime();
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).left(10);
}

QString APIDataProvider::getDateFrom(int daysPeriod) const
{
    log.d(this,
        debugLine(QStringLiteral("getDateFrom"), { { QStringLiteral("daysPeriod"), QString::number(daysPeriod) } }));
    return dateFrom(daysPeriod, QDateTime::currentDateTime());
}

QString APIDataProvider::debugLine(
    const QString &operation, std::initializer_list<std::pair<QString, QString>> arguments)
{
    if (arguments.size() == 0)
        return operation;
    QStringList parts;
    for (const auto &[key, value] : arguments)
        parts << key + QLatin1Char(':') + value;
    return operation + QStringLiteral(": ") + parts.join(QLatin1Char(' '));
}

void APIDataProvider::rethrowAs(const QString &operation, std::exception_ptr error) const
{
    // This text stays in the log line when the thrown object is not a std::exception.
    LogError logged(QStringLiteral("unknown error"));
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &thrown) {
        logged = LogError(thrown);
    } catch (...) {
    }
    log.e(this, operation, logged);
    const ApiResponse response = ApiResponse::error(error);
    // raise() throws, which keeps the [[noreturn]] promise.
    response.exception()->raise();
}

} // namespace telvana
