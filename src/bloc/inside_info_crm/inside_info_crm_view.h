#pragma once

#include "bloc/inside_info_crm/inside_info_crm_event.h"
#include "bloc/inside_info_crm/inside_info_crm_state.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QHBoxLayout;
class QStackedLayout;

namespace telvana
{

class InsideInfoCRMBloc;
class LoadingView;

// What the loaded card shows: the CRM data chosen between the look-up and the
// embedder's (the call's) data, and the texts of its lines.
struct InsideInfoCRMLook {
    CRMCallData displayed;
    QString title;
    QString organizations; // empty: no line
    QString numberLine; // empty: no line
    QList<std::pair<QString, QString>> links; // translation key and address, in the order lead, deal, contact

    bool operator==(const InsideInfoCRMLook &) const = default;
};
InsideInfoCRMLook insideInfoCRMLook(const InsideInfoCRMLoadedState &state, const std::optional<CRMCallData> &callData);

// The CRM card of one number: who it belongs to, the organisations and buttons
// that open the lead, the deal and the contact in the CRM.
class InsideInfoCRMView : public QWidget
{
    Q_OBJECT
public:
    using EventSink = std::function<void(const InsideInfoCRMEvent &)>;

    // Following the card's state object (asks for the number at once).
    InsideInfoCRMView(InsideInfoCRMBloc &bloc, QString number, std::optional<QString> clientId = std::nullopt,
        std::optional<QString> leadId = std::nullopt, std::optional<QString> externalId = std::nullopt,
        std::optional<CRMCallData> callData = std::nullopt, QWidget *parent = nullptr);
    // Drawing what it is given, sending its events to `send`.
    InsideInfoCRMView(
        EventSink send, QString number, std::optional<CRMCallData> callData = std::nullopt, QWidget *parent = nullptr);

    void render(const InsideInfoCRMState &state);

private:
    void build();
    void showLoaded(const InsideInfoCRMLoadedState &state);
    void showIdle();

    EventSink m_send;
    QString m_number;
    std::optional<CRMCallData> m_callData;
    std::optional<InsideInfoCRMState> m_previous;
    std::optional<InsideInfoCRMState> m_current;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_empty = nullptr;
    LoadingView *m_loading = nullptr;
    QWidget *m_idle = nullptr;
    QLabel *m_idleNumber = nullptr;
    QWidget *m_loaded = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_organizations = nullptr;
    QLabel *m_numberLine = nullptr;
    QWidget *m_linksRow = nullptr;
    QHBoxLayout *m_links = nullptr;
};

} // namespace telvana
