#pragma once

#include "models/client_on_site.h"
#include "models/user.h"
#include "ui/elements/menu_tile.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;

namespace telvana
{

class CallActions;
class SliverExpandableList;

// What the clients-on-site rows reach outside the tab: the telephony for the
// call buttons, the screens the row menu opens, and the clock the visit
// durations count on.
struct ClientsOnSiteLinks {
    CallActions *calls = nullptr;
    MenuTile::Actions menu;
    std::function<QDateTime()> now; // none: the system's clock
};

// The seconds a visitor has been on the site: the duration the service
// reported plus the time since the list was received (never counting back).
qint64 clientOnSiteShownSeconds(const ClientOnSite &client, qint64 secondsSinceReceived);
// The row's link text: the page address cut to the kit's link length for the display width.
QString clientOnSiteLinkText(const QString &currentPage, double displayWidth);

// The visitors now on the site, one expandable row each (avatar, name or
// number, the page as a link, the time on the site, a call button); an
// expanded row shows the row menu, and one row is open at a time.
class ClientsOnSiteListView : public QWidget
{
    Q_OBJECT
public:
    ClientsOnSiteListView(QList<ClientOnSite> clients, User user, ClientsOnSiteLinks links, QDateTime receivedAt,
        QWidget *parent = nullptr);

    // Redraws the durations of the rows built so far for `now`.
    void tick(const QDateTime &now);

    SliverExpandableList *list() const { return m_list; }
    const QList<ClientOnSite> &clients() const { return m_clients; }
    // The duration text a built row shows, empty for a row not built yet.
    QString durationText(int index) const;

private:
    QWidget *row(int index, bool isOpen, std::function<void()> toggle);

    QList<ClientOnSite> m_clients;
    User m_user;
    ClientsOnSiteLinks m_links;
    QDateTime m_receivedAt;
    qint64 m_elapsed = 0;
    std::vector<QPointer<QLabel>> m_durations;
    SliverExpandableList *m_list = nullptr;
};

} // namespace telvana
