// The demo employee's power-dialer campaign. The current row is the first
// one not yet acknowledged; the last row of the campaign carries
// "isLastNumber": true. Every acknowledgement is recorded like any request
// (GET /_control/requests?path=...), and one whose row was acknowledged
// before is answered with "success": false. A loaded "power_dialer" data
// file replaces the campaign with that one answer.
#include "power_dialer_campaign.h"

#include "simulator.h"

#include <QSet>
#include <memory>

namespace telvana::simulator
{
namespace
{

struct Campaign {
    Json rows = Json::array(); // {"id","phone_number","fio"}
    QSet<qint64> acknowledged;
};

Json defaultRows()
{
    return Json::array({
        Json { { "id", 501 }, { "phone_number", "+380 67 100 0501" }, { "fio", "Olena Kovalenko" } },
        Json { { "id", 502 }, { "phone_number", "+380 67 100 0502" }, { "fio", nullptr } },
        Json { { "id", 503 }, { "phone_number", "+380 67 100 0503" }, { "fio", "Taras Melnyk" } },
    });
}

bool authorised(const HttpRequest &request)
{
    return !request.header("auth-key").isEmpty() && !request.header("x-project-id").isEmpty();
}

HttpResponse answer(int status, const Json &value)
{
    return HttpResponse::json(status, QByteArray::fromStdString(value.dump()));
}

} // namespace

void registerPowerDialerCampaign(Simulator &simulator)
{
    auto campaign = std::make_shared<Campaign>();
    if (const auto rows = simulator.fixtures().find(QStringLiteral("demo/power_dialer_campaign"));
        rows && rows->is_array())
        campaign->rows = *rows;
    else
        campaign->rows = defaultRows();
    Simulator *sim = &simulator;

    simulator.addRestRoute("GET", QStringLiteral("/power-dialer/campaign-rows/staffs/(\\d+)"),
        [sim, campaign](const HttpRequest &request, const QRegularExpressionMatch &) {
            if (!authorised(request))
                return answer(401, Json { { "message", "Unauthorized" } });
            if (const auto fixed = sim->fixtures().find(QStringLiteral("power_dialer")))
                return answer(200, *fixed);
            const Json &rows = campaign->rows;
            for (size_t i = 0; i < rows.size(); ++i) {
                if (campaign->acknowledged.contains(rows[i].value("id", qint64(0))))
                    continue;
                return answer(200, Json { { "campaignRow", rows[i] }, { "isLastNumber", i + 1 == rows.size() } });
            }
            return answer(404, Json { { "message", "No numbers left in the campaigns" } });
        });
    simulator.addRestRoute("POST", QStringLiteral("/power-dialer/campaign-rows/(\\d+)/ack/(ok|fail)"),
        [campaign](const HttpRequest &request, const QRegularExpressionMatch &match) {
            if (!authorised(request))
                return answer(401, Json { { "message", "Unauthorized" } });
            const qint64 id = match.captured(1).toLongLong();
            if (campaign->acknowledged.contains(id))
                return answer(200, Json { { "success", false } });
            campaign->acknowledged.insert(id);
            return answer(200, Json { { "success", true } });
        });
}

} // namespace telvana::simulator
