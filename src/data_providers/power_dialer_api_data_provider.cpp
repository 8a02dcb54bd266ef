/*
 * Fetches the next campaign row to dial for a staff member and reports how the call ended, over
 * HTTP. Both operations set the user's headers, build an address under the power-dialer endpoint,
 * await the request and turn an error response into an exception. The catch blocks log a failure
 * and throw it again in its API form, so bad JSON and a refused id leave by the same way as a
 * network error.
 */
#include "data_providers/power_dialer_api_data_provider.h"

#include "app/app_logs.h"
#include "services/helpers/transformer_helper.h"

namespace telvana
{

namespace
{
constexpr const char *kPowerDialerAPIDataProviderTag = "PowerDialerAPIDataProvider";
}

void PowerDialerAPIDataProvider::putHeaders(const User &user)
{
    client().setHeaders({ { QStringLiteral("x-project-id"), QString::number(user.id) },
        { QStringLiteral("auth-key"), user.kongAuthKey } });
}

PowerDialer PowerDialerAPIDataProvider::readPowerDialer(const Json &body)
{
    // The outer object is checked before any field is read. A missing "id" or "isLastNumber" fails
    // the read, while the phone number and name use the optional readers.
    json::requireObject(body, "power-dialer answer");
    const Json &row = json::reqObject(body, "campaignRow");
    PowerDialer dialer;
    try {
        dialer.id = json::reqInt(row, "id");
        dialer.phoneNumber = TransformerHelper::clearedPhoneNumber(json::optStringOrNone(row, "phone_number"));
        dialer.fio = json::optString(row, "fio");
    } catch (const json::FormatError &e) {
        // Fields inside the row are read relative to it, so the error is placed under
        // "campaignRow"; "isLastNumber" belongs to the outer body and stays outside this try.
        throw e.under("campaignRow");
    }
    dialer.isLastNumber = json::reqBool(body, "isLastNumber");
    return dialer;
}

QCoro::Task<PowerDialer> PowerDialerAPIDataProvider::getPowerDialerData(User user)
{
    log.d(kPowerDialerAPIDataProviderTag, QStringLiteral("getPowerDialerData"));
    try {
        putHeaders(user);
        const QUrl url = service::encodedUrl(endpoints().powerDialer + QStringLiteral("/campaign-rows/staffs/")
            + service::pathId(QString::number(user.staffId)));
        const ApiResponse response = co_await client().get(url);
        service::throwIfError(response);
        co_return readPowerDialer(response.data());
    } catch (...) {
        service::rethrowAsApiException(kPowerDialerAPIDataProviderTag, "getPowerDialerData", std::current_exception());
    }
}

QCoro::Task<bool> PowerDialerAPIDataProvider::postCallCompletionStatus(
    qint64 campaignRowId, PowerDialerCallCompletionStatus status, User user)
{
    const QString name = powerDialerCallCompletionStatusName(status);
    log.d(kPowerDialerAPIDataProviderTag,
        QStringLiteral("postCallCompletionStatus: campaignRowId: %1, status: %2").arg(campaignRowId).arg(name));
    try {
        putHeaders(user);
        const QUrl url = service::encodedUrl(endpoints().powerDialer + QStringLiteral("/campaign-rows/")
            + service::pathId(QString::number(campaignRowId)) + QStringLiteral("/ack/") + name);
        const ApiResponse response = co_await client().post(url, Json::object());
        service::throwIfError(response);
        const Json &body = response.data();
        // Only a JSON true counts as success: a missing key, 1 or "true" gives false without an
        // exception. The contains test has to come first, because a const body must not be indexed
        // with an absent key.
        co_return body.is_object() && body.contains("success") && body["success"] == true;
    } catch (...) {
        service::rethrowAsApiException(
            kPowerDialerAPIDataProviderTag, "postCallCompletionStatus", std::current_exception());
    }
}

} // namespace telvana
