// Caller insight: the CRM card in its states.
#include "screen_gallery.h"

#include "bloc/inside_info_crm/inside_info_crm_view.h"

using namespace telvana;

namespace {

InsideInfoCRMView *crmCard(const QString &number, const InsideInfoCRMState &state)
{
    auto *view = new InsideInfoCRMView([](const InsideInfoCRMEvent &) {}, number);
    view->render(state);
    return view;
}

} // namespace

TELVANA_GALLERY_SCREENS(insight)
{
    gallery.add(QStringLiteral("crm_card_person"), [] {
        CRMCallData data;
        data.firstName = QStringLiteral("Olena");
        data.patronymic = QStringLiteral("Petrivna");
        data.lastName = QStringLiteral("Shevchenko");
        data.lead = QStringLiteral("https://crm.example/leads/501");
        data.deal = QStringLiteral("https://crm.example/deals/7301");
        data.contact = QStringLiteral("https://crm.example/contacts/901");
        data.crmDataIsPresent = true;
        Organization farm;
        farm.name = QStringLiteral("Green Valley Farms");
        Organization coop;
        coop.name = QStringLiteral("Dnipro Agricultural Cooperative");
        data.organizations = {farm, coop};
        return crmCard(QStringLiteral("380501112233"),
                       InsideInfoCRMLoadedState{QStringLiteral("380501112233"), data, false});
    });
    gallery.add(QStringLiteral("crm_card_unknown"), [] {
        return crmCard(QStringLiteral("380931230000"),
                       InsideInfoCRMLoadedState{QStringLiteral("380931230000"), CRMCallData{}, false});
    });
    gallery.add(QStringLiteral("crm_card_retry"), [] {
        return crmCard(QStringLiteral("380931230000"), InsideInfoCRMErrorState{QStringLiteral("CRM unavailable"), false});
    });
}
