#pragma once

#include "bloc/call/call_view_rules.h"
#include "bloc/core/core_call_bars_view.h"
#include "bloc/voip/voip_event.h"
#include "bloc/voip/voip_state.h"
#include "models/crm_call_data.h"
#include "models/telephony_data.h"
#include "ui/painting/app_colors.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace telvana
{

class Navigator;

// What the call screen reads besides the VoIP state, and where its buttons go.
// Every link may be left empty: the part it serves is then left out or does
// nothing.
struct CallViewLinks {
    std::function<void(const VoIPEvent &)> send;
    // The core state, read once per build: the close confirmation is open,
    // and the name the screen's route was recorded under.
    std::function<bool()> closeWindows;
    std::function<std::optional<QString>()> callViewRoute;
    // The telephony data store's entry of a number.
    std::function<TelephonyData(const QString &number)> telephonyData;
    // The CRM card of a number (with the call's CRM data) and the visitor
    // card (visitor id, phone number).
    std::function<QWidget *(const QString &number, const std::optional<CRMCallData> &callData)> crmCard;
    std::function<QWidget *(const QString &visitorId, const QString &phone)> visitorCard;
    // The power-dialer strip in its in-call form.
    std::function<QWidget *()> powerDialerStrip;
    // The main page's call bars, shown at the top.
    CallBarLinks callBars;
    // The sheets and pages the screen opens.
    std::function<void()> openTransferSheet;
    std::function<void()> openNewCallSheet;
    std::function<void()> openDialerSheet;
    std::function<void(const QString &number, const TelephonyData &entry, qint64 projectId)> openCreateContact;
    std::function<void(qint64 contactId, const QString &number)> openEditContact;
    std::function<void(const QString &phone, const QString &visitorId)> openSms;

    QStringList unsetLinks() const
    {
        return UnsetLinks()("send", send)("closeWindows", closeWindows)("callViewRoute", callViewRoute)(
            "telephonyData", telephonyData)("crmCard", crmCard)("visitorCard", visitorCard)(
            "powerDialerStrip", powerDialerStrip)("openTransferSheet", openTransferSheet)(
            "openNewCallSheet", openNewCallSheet)("openDialerSheet", openDialerSheet)(
            "openCreateContact", openCreateContact)("openEditContact", openEditContact)("openSms", openSms)
            .nested("callBars", callBars.unsetLinks())
            .names();
    }
};

// The call screen: who is on the line, the status and running duration, the
// in-call controls, the caller insight and the action bar of the active call;
// at the top the power-dialer strip and the main page's call bars. It closes
// itself when the VoIP state asks it to (not while the close confirmation is
// open) and then tells the VoIP state it has closed.
class CallView : public QWidget
{
    Q_OBJECT
public:
    static QString routeName() { return QStringLiteral("CallView"); }

    // `number`: the route's argument, handed to the insight panel at the first build only.
    explicit CallView(CallViewLinks links, std::optional<QString> number = std::nullopt, QWidget *parent = nullptr);
    ~CallView() override;

    void render(const VoIPState &state);
    const CallViewLinks &links() const { return m_links; }
    // The clock of the duration line (tests).
    void setClock(std::function<qint64()> nowMs) { m_nowMs = std::move(nowMs); }

    // What the screen shows (tests and the test hooks).
    QString nameText() const;
    QString organizationsText() const;
    QString statusText() const;
    QString durationText() const;
    QString callerLabelText() const;
    QStringList callerDirections() const;
    QList<CallActionKey> actionKeys() const { return m_keys; }
    QWidget *actionButton(CallActionKey key) const;
    QWidget *controlsRow() const;
    QWidget *createContactButton() const;
    QWidget *newCallButton() const;
    QWidget *dialerButton() const;
    QWidget *copyButton() const;
    QWidget *backButton() const;
    QWidget *insightPanel() const;
    QWidget *powerDialerBand() const;
    CoreWaitingCallListCallBarView *callBars() const { return m_bars; }
    int barsHeight() const;
    QRgb background() const { return m_background; }
    bool showActiveCallBar() const { return m_showActiveCallBar; }
    QScrollArea *body() const { return m_scroll; }
    // The insight's number and visitor id as last handed over.
    QString insightNumber() const { return m_insightNumber; }
    QString insightVisitorIdShown() const { return m_insightVisitor; }

    // Taps as the buttons make them.
    void tapAction(CallActionKey key);
    void tapBack();
    void tapCopy();
    void tapCreateOrEditContact();

    // A blind transfer to `number` started from this screen: "Transfer to …"
    // is shown once the far end has taken the REFER (the call then leaves),
    // nothing when it is refused (the failure notice shows instead).
    void watchTransfer(const QString &number);
    // The VoIP state object's one-shot notices.
    void present(const VoIPPresentationEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Digits typed on the keyboard go to the connected call as tones.
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void renderTopBar(const VoIPState &state);
    void renderBody(const VoIPState &state, const TelephonyData &entry);
    void renderInsight(const ExtendedCall &call, const TelephonyData &entry);
    void renderActions(const VoIPState &state, CallLineReport line);
    void scheduleClose(CallViewClosing closing);
    void onScrolled(int offset);
    void settleTransfer(const VoIPState &state);
    TelephonyData entryOf(const QString &number) const;

    CallViewLinks m_links;
    std::optional<QString> m_routeNumber;
    bool m_firstBuild = true;
    bool m_closing = false;
    bool m_showActiveCallBar = false;
    QRgb m_background = AppColors::white;
    std::function<qint64()> m_nowMs;
    VoIPState m_state;

    QWidget *m_topBar = nullptr;
    QWidget *m_titleRow = nullptr;
    QWidget *m_plainBack = nullptr;
    QWidget *m_dialerBand = nullptr;
    QWidget *m_dialerBack = nullptr;
    QWidget *m_dialerStrip = nullptr;
    CoreWaitingCallListCallBarView *m_bars = nullptr;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_callBlock = nullptr;
    QLabel *m_name = nullptr;
    QWidget *m_copy = nullptr;
    QLabel *m_organizations = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_duration = nullptr;
    QWidget *m_card = nullptr;
    QLabel *m_callerLabel = nullptr;
    QLabel *m_from = nullptr;
    QLabel *m_to = nullptr;
    QWidget *m_cardIcon = nullptr;
    QString m_cardIconPath;
    QWidget *m_controls = nullptr;
    QWidget *m_createContact = nullptr;
    QLabel *m_createContactLabel = nullptr;
    QWidget *m_newCall = nullptr;
    QWidget *m_dialer = nullptr;
    QWidget *m_insight = nullptr;
    QVBoxLayout *m_insightCards = nullptr;
    QString m_insightNumber;
    QString m_insightVisitor;
    bool m_insightBuilt = false;
    QWidget *m_actionBar = nullptr;
    QHBoxLayout *m_actionRow = nullptr;
    QList<CallActionKey> m_keys;
    QString m_keysCallId;
    QList<QPair<CallActionKey, QWidget *>> m_actionButtons;

    struct PendingTransfer {
        QString callId;
        QString number;
    };
    std::optional<PendingTransfer> m_transfer;
    QPointer<QObject> m_transferWatch;
    bool m_transferTaken = false;
};

// The line report of a call: what its SIP call last reported, else its hold flag.
CallLineReport callLineReport(const ExtendedCall &call);
// Who holds the call now: we, the far end, or nobody.
CallHoldSide callHoldSide(const ExtendedCall &call);
// Why the call failed, when it did (callFailureText).
QString callFailure(const ExtendedCall &call);

} // namespace telvana
