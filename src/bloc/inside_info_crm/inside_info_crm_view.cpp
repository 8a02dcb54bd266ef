/*
 * Draws the CRM card as a stack of four pages: empty, loading, idle with the number and a retry
 * button, and loaded. States come in through render(), which picks the page, and events go out
 * through m_send, so the widget works the same with a state object behind it or with a plain sink.
 * What the loaded page says is worked out by insideInfoCRMLook(), which touches no widget, and
 * showLoaded() puts it on the labels and link buttons. build() has to run before the first
 * render(), as it makes the pages.
 */
#include "bloc/inside_info_crm/inside_info_crm_view.h"

#include "app/app_logs.h"
#include "bloc/inside_info_crm/inside_info_crm_bloc.h"
#include "services/helpers/transformer_helper.h"
#include "services/localization.h"
#include "ui/buttons/custom_button.h"
#include "ui/context.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/text_style.h"
#include "ui/url_opener.h"
#include "ui/widgets/loading_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

constexpr int kNumberSpacing = 4;
constexpr int kLinksBottom = 10;
constexpr double kIdleNumberSize = 18;
constexpr double kRetrySize = 18;
constexpr double kRetryWidth = 160;
constexpr double kLinkWidth = 80;

QLabel *centredLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

InsideInfoCRMLook insideInfoCRMLook(const InsideInfoCRMLoadedState &state, const std::optional<CRMCallData> &callData)
{
    InsideInfoCRMLook look;
    // The embedder's data stands in only for a look-up that found nothing: no record id and no CRM
    // data present. With id 7 in the look-up, or with data merged from a push, the state's own
    // data is shown even if the embedder gave some.
    const bool useEmbedders
        = !state.isFromWebhook && callData && !state.callData.id && !state.callData.crmDataIsPresent;
    look.displayed = useEmbedders ? *callData : state.callData;
    const QString pretty = TransformerHelper::prettyDirectionTransformer(state.number);
    look.title = look.displayed.getClientName().value_or(pretty);
    look.organizations = look.displayed.getOrganizationsNames();
    if (state.callData.getClientName())
        look.numberLine = pretty;
    if (!look.displayed.lead.isEmpty())
        look.links.append({ QStringLiteral("Lead"), look.displayed.lead });
    if (!look.displayed.deal.isEmpty())
        look.links.append({ QStringLiteral("Deal"), look.displayed.deal });
    if (!look.displayed.contact.isEmpty())
        look.links.append({ QStringLiteral("Contact"), look.displayed.contact });
    return look;
}

InsideInfoCRMView::InsideInfoCRMView(InsideInfoCRMBloc &bloc, QString number, std::optional<QString> clientId,
    std::optional<QString> leadId, std::optional<QString> externalId, std::optional<CRMCallData> callData,
    QWidget *parent)
    : QWidget(parent)
    , m_number(std::move(number))
    , m_callData(std::move(callData))
{
    // m_send may be called after the state object is gone, and then the event is dropped.
    QPointer<InsideInfoCRMBloc> target(&bloc);
    m_send = [target](const InsideInfoCRMEvent &event) {
        if (target)
            target->add(event);
    };
    build();
    // render() writes to the pages, so they are built before the subscription can call it.
    bloc.subscribe(this, [this](const InsideInfoCRMState &state) { render(state); });
    InsideInfoCRMRequestEvent first;
    first.number = m_number;
    first.clientId = std::move(clientId);
    first.leadId = std::move(leadId);
    first.externalId = std::move(externalId);
    bloc.add(first);
    // Draws the state the bloc is already in; should the subscription deliver the same one,
    // render() drops the repeat.
    render(bloc.state());
}

// No request is sent and nothing is followed here: the owner calls render() and answers what comes
// through `send`.
InsideInfoCRMView::InsideInfoCRMView(
    EventSink send, QString number, std::optional<CRMCallData> callData, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
    , m_number(std::move(number))
    , m_callData(std::move(callData))
{
    build();
}

void InsideInfoCRMView::build()
{
    setObjectName(QStringLiteral("InsideInfoCRMView"));
    const BuildContextExtension sizes(this);
    m_stack = new QStackedLayout(this);

    m_empty = new QWidget(this);
    m_stack->addWidget(m_empty);
    m_loading = new LoadingView(this);
    m_stack->addWidget(m_loading);

    m_idle = new QWidget(this);
    auto *idle = new QVBoxLayout(m_idle);
    idle->setAlignment(Qt::AlignCenter);
    m_idleNumber = centredLabel(m_idle);
    TextStyle { QColor(AppColors::black85()), kIdleNumberSize, 400 }.applyTo(m_idleNumber);
    idle->addWidget(m_idleNumber);
    auto *retry = new PrimaryButton(
        translate("Retry"),
        [this] {
            // Retry asks by number alone, since the ids given to the constructor went into the
            // first request and are not kept.
            InsideInfoCRMRequestEvent event;
            event.number = m_number;
            m_send(event);
        },
        kRetryWidth, kRetrySize);
    retry->setObjectName(QStringLiteral("retry"));
    idle->addWidget(retry, 0, Qt::AlignHCenter);
    m_stack->addWidget(m_idle);

    m_loaded = new QWidget(this);
    auto *loaded = new QVBoxLayout(m_loaded);
    loaded->setContentsMargins(0, 0, 0, kLinksBottom);
    m_title = centredLabel(m_loaded);
    m_title->setObjectName(QStringLiteral("title"));
    TextStyle { QColor(AppColors::black85()), sizes.extraLargeFontSize(), 400 }.applyTo(m_title);
    m_organizations = centredLabel(m_loaded);
    m_organizations->setObjectName(QStringLiteral("organizations"));
    TextStyle { AppColors::black75(), sizes.largeFontSize(), 400 }.applyTo(m_organizations);
    m_numberLine = centredLabel(m_loaded);
    m_numberLine->setObjectName(QStringLiteral("numberLine"));
    m_numberLine->setContentsMargins(0, kNumberSpacing, 0, kNumberSpacing);
    TextStyle { AppColors::black75(), sizes.mediumFontSize(), 400 }.applyTo(m_numberLine);
    loaded->addWidget(m_title);
    loaded->addWidget(m_organizations);
    loaded->addWidget(m_numberLine);
    m_linksRow = new QWidget(m_loaded);
    m_links = new QHBoxLayout(m_linksRow);
    m_links->setContentsMargins(0, 0, 0, 0);
    m_links->setAlignment(Qt::AlignCenter);
    loaded->addWidget(m_linksRow);
    loaded->addStretch(1);
    m_stack->addWidget(m_loaded);

    // The page seen before any state is rendered; an empty number has nothing to show or retry.
    m_stack->setCurrentWidget(m_number.isEmpty() ? m_empty : m_idle);
    m_idleNumber->setText(TransformerHelper::prettyDirectionTransformer(m_number));
}

void InsideInfoCRMView::render(const InsideInfoCRMState &state)
{
    // An empty number shows nothing at all.
    if (m_number.isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    // Equal states are dropped, so an error delivered twice in a row is not alerted twice.
    if (m_current && *m_current == state)
        return;
    m_previous = m_current;
    // Set before events are sent below, so a render() caused by one of them compares with this
    // state.
    m_current = state;

    // The event sent back makes the bloc repeat the error with the flag cleared. That differs from
    // the current state, so it passes the check above and lands on the idle page without a second
    // alert.
    if (const auto *error = std::get_if<InsideInfoCRMErrorState>(&state); error && error->showMessage) {
        const QString message = error->message;
        QPointer<InsideInfoCRMView> self(this);
        // The alert waits for the event loop, so it opens after this render() has finished; the
        // timer's context drops it if the card goes first.
        QTimer::singleShot(0, this, [self, message] {
            if (self)
                SnackBarAlert::show(self, message);
        });
        m_send(InsideInfoCRMShowErrorMessageEvent { message });
    }
    if (std::holds_alternative<InsideInfoCRMLoadingState>(state)) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (const auto *loaded = std::get_if<InsideInfoCRMLoadedState>(&state)) {
        // A state for another number is still drawn, while this card's own number is asked for.
        if (loaded->number != m_number) {
            InsideInfoCRMRequestEvent event;
            event.number = m_number;
            m_send(event);
        }
        showLoaded(*loaded);
        return;
    }
    // Both the empty state and errors end here, with the number and the retry button.
    showIdle();
}

void InsideInfoCRMView::showIdle()
{
    m_idleNumber->setText(TransformerHelper::prettyDirectionTransformer(m_number));
    m_stack->setCurrentWidget(m_idle);
}

void InsideInfoCRMView::showLoaded(const InsideInfoCRMLoadedState &state)
{
    const InsideInfoCRMLook look = insideInfoCRMLook(state, m_callData);
    // The record's id only: its names and numbers are the client's.
    log.d(this,
        QStringLiteral("_buildLoadedState actualCrmCallData: id: %1")
            .arg(look.displayed.id ? QString::number(*look.displayed.id) : QStringLiteral("none")));
    m_title->setText(look.title);
    m_organizations->setText(look.organizations);
    m_organizations->setVisible(!look.organizations.isEmpty());
    m_numberLine->setText(look.numberLine);
    m_numberLine->setVisible(!look.numberLine.isEmpty());

    // takeAt() hands over the item, and deleting that does not delete its widget, so both are
    // deleted; otherwise buttons of the previous state would stay on the card.
    while (QLayoutItem *item = m_links->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const double fontSize = BuildContextExtension(this).mediumFontSize();
    for (const auto &[key, address] : look.links) {
        QPointer<InsideInfoCRMView> self(this);
        // A copy for the click, since `look` ends with this call.
        const QString url = address;
        auto *button = new SecondaryButton(
            translate(key),
            [self, url] {
                if (self)
                    UrlOpener::launch(self, url);
            },
            kLinkWidth, fontSize);
        button->setObjectName(key.toLower());
        m_links->addWidget(button);
    }
    m_linksRow->setVisible(!look.links.isEmpty());
    m_stack->setCurrentWidget(m_loaded);
}

} // namespace telvana
