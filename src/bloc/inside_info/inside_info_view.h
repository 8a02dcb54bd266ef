#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace telvana
{

class EventsListenerRegistry;
class InsideInfoRepository;
class InternetListenerRegistry;
class LifecycleListenerRegistry;
class RepositoryRegistry;
class SettingsRepository;
class TelephonyDataStoreRepository;
class UserRepository;
class InsideInfoCRMBloc;
class InsideInfoQORBloc;

// The arguments of the caller insight page.
struct InsideInfoArgs {
    // The web analytics' visitor id; empty when the client has none.
    QString googleClientId;
    // The client's phone number (or other caller text): with it the page shows the CRM card.
    std::optional<QString> number;
    // Handed to the CRM look-up: the mini-CRM contact id, the external CRM's lead and contact ids.
    std::optional<QString> clientId;
    std::optional<QString> leadId;
    std::optional<QString> externalId;
};

// What the two cards of the page need to build their state objects.
struct InsideInfoDeps {
    InsideInfoRepository &insideInfo;
    SettingsRepository &settings;
    TelephonyDataStoreRepository &telephonyData;
    UserRepository &user;
    EventsListenerRegistry &events;
    LifecycleListenerRegistry &lifecycle;
    InternetListenerRegistry &internet;
    // Clock of the visitor history's live fetches and "... ago" texts (ms since the epoch); none: the system's.
    std::function<qint64()> clock = {};

    // Over the application's repositories and its life-cycle and connectivity watchers.
    static InsideInfoDeps fromRegistry(RepositoryRegistry &registry);
};

// The caller insight page: on one scrolling page, the CRM card of the number
// (only when the arguments carry one) above the visitor history. Each card
// has its own state object, made with the page and closed when the page goes,
// which also ends their live updates.
class InsideInfoView : public QWidget
{
    Q_OBJECT
public:
    // The route name the page is pushed under.
    static QString routeName() { return QStringLiteral("InsideInfoView"); }

    InsideInfoView(const InsideInfoDeps &deps, InsideInfoArgs args, QWidget *parent = nullptr);
    // The page around cards made elsewhere (the screen gallery); `crmCard` may be null.
    InsideInfoView(InsideInfoArgs args, QWidget *crmCard, QWidget *qorCard, QWidget *parent = nullptr);
    ~InsideInfoView() override;

    const InsideInfoArgs &args() const { return m_args; }
    InsideInfoCRMBloc *crmBloc() const { return m_crm.get(); }
    InsideInfoQORBloc *qorBloc() const;

private:
    void layOut(QWidget *crmCard, QWidget *qorCard);

    InsideInfoArgs m_args;
    std::unique_ptr<InsideInfoCRMBloc> m_crm;
    QWidget *m_qorView = nullptr;
};

} // namespace telvana
