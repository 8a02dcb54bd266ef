/*
 * Builds an expandable row per visitor and keeps the visit times counting. The constructor stores
 * the visitors and the time of receipt, then hands a row-building callback to the expandable list;
 * a row being built puts its duration label into m_durations under the visitor's index. tick()
 * works out the seconds since receipt, keeps them in m_elapsed and rewrites the labels that still
 * exist, and a row built later starts from that same value.
 */
#include "bloc/clients_on_site/components/clients_on_site_list_view.h"

#include "bloc/clients_on_site/clients_on_site_avatar.h"
#include "bloc/contact_book/components/row_buttons/contact_row_buttons_widget.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"
#include "ui/painting/text_style.h"
#include "ui/widgets/expandable_list.h"
#include "ui/widgets/expandable_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

constexpr double kAvatarWidth = 56;
constexpr double kLinkIcon = 16;
constexpr double kClientTileRadius = 10;
constexpr int kListStart = 6;
constexpr int kListEnd = 3;
const QString kLinkIconPath = QStringLiteral("assets/images/link.svg");

} // namespace

// Both parts are held at zero or above: 40 reported seconds and 5 since receipt give 45, while a
// clock set back by 10 still gives 40.
qint64 clientOnSiteShownSeconds(const ClientOnSite &client, qint64 secondsSinceReceived)
{
    return std::max<qint64>(client.sessionDuration, 0) + std::max<qint64>(secondsSinceReceived, 0);
}

QString clientOnSiteLinkText(const QString &currentPage, double displayWidth)
{
    return StrHelper::ellipsis(styles::getEllipsisLinkLength(displayWidth), currentPage);
}

// m_durations takes its size from m_clients, not from the parameter already moved from, and so
// relies on m_clients being declared first. Its labels are null until their rows are built.
ClientsOnSiteListView::ClientsOnSiteListView(
    QList<ClientOnSite> clients, User user, ClientsOnSiteLinks links, QDateTime receivedAt, QWidget *parent)
    : QWidget(parent)
    , m_clients(std::move(clients))
    , m_user(std::move(user))
    , m_links(std::move(links))
    , m_receivedAt(std::move(receivedAt))
    , m_durations(m_clients.size())
{
    setObjectName(QStringLiteral("ClientsOnSiteList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kListStart, kListStart, kListEnd, kListStart);
    m_list = new SliverExpandableList(
        int(m_clients.size()), [this](QWidget *, int index, bool isOpen, std::function<void()> toggle) {
            return row(index, isOpen, std::move(toggle));
        });
    layout->addWidget(m_list);
}

// Makes the row for one visitor when the list asks for it. The index must be a valid position in
// m_clients and m_durations, which have the same length.
QWidget *ClientsOnSiteListView::row(int index, bool isOpen, std::function<void()> toggle)
{
    const ClientOnSite &client = m_clients[index];
    auto *avatar = new SvgPicture(
        clientOnSiteAvatarPath(client), kAvatarWidth, std::nullopt, SvgPicture::Fit::Contain, kAvatarWidth);
    avatar->setObjectName(QStringLiteral("avatar"));
    auto *title = new QLabel(client.getClientTitle());
    title->setObjectName(QStringLiteral("title"));
    TextStyle { AppColors::black85(), styles::getFontSizeLarge(), 400 }.applyTo(title);

    auto *subtitle = new QWidget;
    auto *subtitleLayout = new QVBoxLayout(subtitle);
    subtitleLayout->setContentsMargins(0, 0, 0, 0);
    subtitleLayout->setSpacing(2);
    auto *linkRow = new QWidget;
    auto *linkLayout = new QHBoxLayout(linkRow);
    linkLayout->setContentsMargins(0, 0, 0, 0);
    linkLayout->addWidget(
        new SvgPicture(kLinkIconPath, kLinkIcon, AppColors::black60(), SvgPicture::Fit::Contain, kLinkIcon));
    // Only the visible text is cut; the button also gets the whole page address.
    auto *link = new HyperlinkButton(clientOnSiteLinkText(client.currentPage, styles::displayWidth()),
        client.currentPage, QColor::fromRgba(AppColors::primary), styles::getFontSizeSmall());
    link->setObjectName(QStringLiteral("currentPage"));
    linkLayout->addWidget(link, 1);
    subtitleLayout->addWidget(linkRow);
    // A row built between ticks uses the last tick's value: 30 reported seconds and an m_elapsed
    // of 12 show as 42 seconds.
    auto *duration
        = new QLabel(TransformerHelper::prettyDurationTransformer(clientOnSiteShownSeconds(client, m_elapsed)));
    duration->setObjectName(QStringLiteral("duration"));
    TextStyle { AppColors::black60(), styles::getFontSizeSmall(), 400 }.applyTo(duration);
    subtitleLayout->addWidget(duration);
    // The guarded pointer turns null when the row is deleted, and building the row again replaces
    // it.
    m_durations[size_t(index)] = duration;

    // A visitor who left no number (an e-mail address, a name) has nothing to dial.
    const bool nothingToDial = TileCallButton::numberToDial(client.userfield).isEmpty();
    auto *call = new TileCallButton(m_links.calls, client.clientId, client.userfield, nothingToDial);
    call->setObjectName(QStringLiteral("call"));

    std::optional<qint64> contactId = client.orvntContactId;
    auto *menu = new MenuTile(contactId, client.clientId, client.name, client.getClearedPhoneNumber(),
        m_user.crmIntegrationExists, m_user.id, m_links.menu);
    auto *tile
        = new SliverExpandableTile(avatar, call, title, subtitle, menu, isOpen, std::move(toggle), kClientTileRadius);
    // The tile itself is the row (so that opening and closing it animates);
    // its own thin line under the header divides the rows.
    tile->setObjectName(QString::number(index));
    return tile;
}

void ClientsOnSiteListView::tick(const QDateTime &now)
{
    // Counted from the time of receipt rather than added up tick by tick, so a late or missed tick
    // loses no time.
    m_elapsed = m_receivedAt.secsTo(now);
    for (size_t i = 0; i < m_durations.size(); ++i)
        if (m_durations[i])
            m_durations[i]->setText(TransformerHelper::prettyDurationTransformer(
                clientOnSiteShownSeconds(m_clients[qsizetype(i)], m_elapsed)));
}

QString ClientsOnSiteListView::durationText(int index) const
{
    // Covers an index out of range as well as a row not built yet or already deleted.
    if (index < 0 || size_t(index) >= m_durations.size() || !m_durations[size_t(index)])
        return {};
    return m_durations[size_t(index)]->text();
}

} // namespace telvana
