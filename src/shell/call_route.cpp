/*
 * Builds the call screen and connects it to the state objects in the scope. Actions of the screen
 * travel out through CallViewLinks, and its sheets get their objects through CallSheetsContext;
 * state changes come back through subscriptions that render the view again. Since the sheets need
 * the screen and the screen needs the links that open them, both meet in a shared pointer that is
 * filled once the view exists. The scope's objects are borrowed, and only some of them are guarded
 * by QPointer.
 */
#include "shell/call_route.h"

#include "app/app_internet_connection_checker.h"
#include "app/app_lifecycle.h"
#include "bloc/call/call_view.h"
#include "bloc/call/components/call_sheets_modal.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/core/core_bloc.h"
#include "bloc/inside_info_crm/inside_info_crm_bloc.h"
#include "bloc/inside_info_crm/inside_info_crm_view.h"
#include "bloc/power_dialer/power_dialer_bloc.h"
#include "bloc/power_dialer/power_dialer_view.h"
#include "bloc/voip/voip_bloc.h"
#include "repositories/events_repository.h"
#include "repositories/repository_registry.h"
#include "repositories/telephony_data_store_repository.h"
#include "ui/navigator/navigator.h"

#include <QPointer>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

// The CRM card with its own state object, closed with the card.
class CallCrmCard : public QWidget
{
public:
    CallCrmCard(RepositoryRegistry &registry, const QString &number, const std::optional<CRMCallData> &callData)
    {
        setObjectName(QStringLiteral("callCrmCard"));
        // Made before the view, which is built on it.
        m_bloc = createBloc<InsideInfoCRMBloc>(number, registry.insideInfoRepository(),
            registry.telephonyDataStoreRepository(), registry.userRepository(), registry.eventsRepository(),
            appLifecycle(), appInternetChecker());
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(
            new InsideInfoCRMView(*m_bloc, number, std::nullopt, std::nullopt, std::nullopt, callData, this));
    }
    ~CallCrmCard() override
    {
        // The state object is handed to closeAndDestroy() to be closed, rather than just deleted
        // with the member.
        if (m_bloc)
            closeAndDestroy(std::move(m_bloc));
    }

private:
    std::unique_ptr<InsideInfoCRMBloc> m_bloc;
};

} // namespace

CallView *pushCallView(Navigator &navigator, const CallRouteScope &scope, std::optional<QString> number)
{
    VoIPBloc *voip = scope.voip;
    // Without a VoIP state object nothing is built or pushed, so callers must expect null.
    if (!voip)
        return nullptr;
    // The links can be called after these objects are gone; QPointer then turns null and the links
    // do nothing or give an empty answer.
    QPointer<VoIPBloc> voipGuard(voip);
    QPointer<CoreBloc> core(scope.core);
    RepositoryRegistry *registry = scope.registry;

    CallViewLinks links;
    links.send = [voipGuard](const VoIPEvent &event) {
        if (voipGuard)
            voipGuard->add(event);
    };
    links.closeWindows = [core] { return core && core->state().closeWindows; };
    links.callViewRoute
        = [core]() -> std::optional<QString> { return core ? core->state().callViewRoute : std::nullopt; };
    // Without a registry these two links stay empty functions. The lambdas keep plain pointers, so
    // the registry must outlive the screen.
    if (registry) {
        TelephonyDataStoreRepository *telephony = &registry->telephonyDataStoreRepository();
        links.telephonyData = [telephony](const QString &n) { return telephony->getTelephonyData(n); };
        links.crmCard = [registry](const QString &n, const std::optional<CRMCallData> &data) -> QWidget * {
            return new CallCrmCard(*registry, n, data);
        };
    }
    links.visitorCard = scope.visitorCard;
    if (PowerDialerBloc *dialer = scope.powerDialer) {
        QPointer<PowerDialerBloc> guard(dialer);
        links.powerDialerStrip = [guard]() -> QWidget * { return guard ? new PowerDialerView(*guard, true) : nullptr; };
    }
    links.callBars = scope.callBars;
    links.openSms = scope.openSms;

    // The sheets open over the screen; the screen is known once it is built.
    auto screen = std::make_shared<QPointer<CallView>>();
    // Fill this completely before the links below are made: each of them captures its own copy,
    // and later changes would not reach it.
    CallSheetsContext sheets;
    sheets.voip = voip;
    sheets.contactBook = scope.contactBook;
    sheets.dialer = scope.dialer;
    sheets.callActions = scope.callActions;
    sheets.contactBookView = scope.contactBookView;
    // Wrapped only when set, so an empty scope.openSms leaves the sheets' link empty too instead
    // of a wrapper that would throw when called. The sheets know no visitor id, so a null one is
    // passed.
    if (const auto openSms = scope.openSms)
        sheets.openSms = [openSms](const QString &phone) { openSms(phone, QString()); };
    if (registry) {
        sheets.events = &registry->eventsRepository();
        sheets.miniCrm = &registry->miniCrmRepository();
    }
    // Lets the screen watch a transfer begun in a sheet; by then the screen may be closed, hence
    // the check.
    sheets.transferStarted = [screen](const QString &target) {
        if (*screen)
            (*screen)->watchTransfer(target);
    };
    links.openTransferSheet = [screen, sheets] {
        if (*screen)
            transferCallModal(*screen, sheets);
    };
    links.openNewCallSheet = [screen, sheets] {
        if (*screen)
            newCallModal(*screen, sheets);
    };
    links.openDialerSheet = [screen, sheets] {
        if (*screen)
            dialerModal(*screen, sheets);
    };
    links.openCreateContact = [screen, sheets, voipGuard](
                                  const QString &n, const TelephonyData &entry, qint64 projectId) {
        // crmIntegrationExists is read when the sheet opens, so it reflects the user data of that
        // moment.
        if (*screen && voipGuard)
            createContactModal(*screen, sheets, voipGuard->state().user.crmIntegrationExists, n, projectId, entry);
    };
    links.openEditContact = [screen, sheets, voipGuard](qint64 contactId, const QString &n) {
        if (*screen && voipGuard)
            editContactPage(contactId, *screen, sheets, voipGuard->state().user.crmIntegrationExists, n);
    };

    // The pointer is set only after the constructor returns, so a sheet link called during
    // construction does nothing.
    auto *view = new CallView(links, std::move(number));
    *screen = view;

    voip->subscribe(view, [view](const VoIPState &state) { view->render(state); });
    voip->subscribePresentation(view, [view](const VoIPPresentationEvent &event) { view->present(event); });
    // A power dialer or contact book change only triggers a new render; the view is still given
    // the VoIP state.
    if (scope.powerDialer)
        scope.powerDialer->subscribe(view, [view, voip](const PowerDialerState &) { view->render(voip->state()); });
    if (scope.contactBook)
        scope.contactBook->subscribe(view, [view, voip](const ContactBookState &) { view->render(voip->state()); });
    navigator.push(view, CallView::routeName());
    // Reported after the push, under the same route name.
    if (scope.core)
        scope.core->onNavigationHistoryChanged(CallView::routeName());
    // Draws the current state now, without waiting for the next change.
    view->render(voip->state());
    return view;
}

} // namespace telvana
