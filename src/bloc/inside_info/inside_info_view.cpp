/*
 * Builds the caller insight page by stacking an optional CRM card above the visitor history card
 * in one scrolling column. The constructors differ in where the cards come from: one makes the
 * state objects and cards from the dependencies, the other takes finished cards, and both end in
 * layOut(). The page owns the CRM state object while the visitor history card owns its own, which
 * is why the destructor has to take things down in a set order.
 */
#include "bloc/inside_info/inside_info_view.h"

#include "app/app_internet_connection_checker.h"
#include "app/app_lifecycle.h"
#include "bloc/inside_info_crm/inside_info_crm_bloc.h"
#include "bloc/inside_info_crm/inside_info_crm_view.h"
#include "bloc/inside_info_qor/inside_info_qor_bloc.h"
#include "bloc/inside_info_qor/inside_info_qor_view.h"
#include "repositories/events_repository.h"
#include "repositories/repository_registry.h"
#include "ui/widgets/scroll_bar_widget.h"
#include "ui/widgets/simple_page.h"

#include <QVBoxLayout>

namespace telvana
{

namespace
{

constexpr int kSidePadding = 16;
constexpr int kTopBottomPadding = 10;

} // namespace

InsideInfoDeps InsideInfoDeps::fromRegistry(RepositoryRegistry &registry)
{
    return InsideInfoDeps { registry.insideInfoRepository(), registry.settingsRepository(),
        registry.telephonyDataStoreRepository(), registry.userRepository(), registry.eventsRepository(), appLifecycle(),
        appInternetChecker() };
}

InsideInfoView::InsideInfoView(const InsideInfoDeps &deps, InsideInfoArgs args, QWidget *parent)
    : QWidget(parent)
    , m_args(std::move(args))
{
    QWidget *crmCard = nullptr;
    // Without a number neither the CRM state object nor its card is made, so m_crm stays null and
    // layOut() gets a null card.
    if (m_args.number) {
        m_crm = createBloc<InsideInfoCRMBloc>(
            *m_args.number, deps.insideInfo, deps.telephonyData, deps.user, deps.events, deps.lifecycle, deps.internet);
        crmCard = new InsideInfoCRMView(*m_crm, *m_args.number, m_args.clientId, m_args.leadId, m_args.externalId);
    }
    // One clock feeds both the fetch times and the view's texts, so the two agree; with none
    // given, setClock() is not called.
    const InsideInfoQORBloc::Clock clock = deps.clock;
    auto qor = createBloc<InsideInfoQORBloc>(
        deps.insideInfo, deps.settings, deps.events, deps.lifecycle, deps.internet, clock);
    auto *qorView = new InsideInfoQORView(std::move(qor), m_args.googleClientId);
    if (clock)
        qorView->setClock([clock] { return QDateTime::fromMSecsSinceEpoch(clock()); });
    layOut(crmCard, qorView);
}

InsideInfoView::InsideInfoView(InsideInfoArgs args, QWidget *crmCard, QWidget *qorCard, QWidget *parent)
    : QWidget(parent)
    , m_args(std::move(args))
{
    layOut(crmCard, qorCard);
}

void InsideInfoView::layOut(QWidget *crmCard, QWidget *qorCard)
{
    setObjectName(routeName());
    m_qorView = qorCard;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kSidePadding, kTopBottomPadding, kSidePadding, kTopBottomPadding);
    if (crmCard)
        column->addWidget(crmCard);
    column->addWidget(qorCard);
    column->addStretch(1);

    auto *page = new SimplePage(new ScrollBarWidget(content), QStringLiteral("Vistrel info"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

InsideInfoView::~InsideInfoView()
{
    // The cards go first: the CRM card follows the state object closed below.
    delete layout();
    // Left to QWidget, the children would be deleted only after the members, and so after m_crm.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    m_qorView = nullptr;
    if (m_crm)
        closeAndDestroy(std::move(m_crm));
}

InsideInfoQORBloc *InsideInfoView::qorBloc() const
{
    // Null when the page was given another kind of widget as its visitor card.
    const auto *view = qobject_cast<const InsideInfoQORView *>(m_qorView);
    return view ? view->ownedBloc() : nullptr;
}

} // namespace telvana
