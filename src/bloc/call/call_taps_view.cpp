// The call screen's answers to the user's taps: the actions, the way back,
// copying the number, the contact, and how a transfer and the screen's own
// closing play out.
#include "app/app_logs.h"
#include "bloc/call/call_view.h"
#include "bloc/voip/voip_bloc.h"
#include "services/helpers/transformer_helper.h"
#include "services/localization.h"
#include "sip/sip_call.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snackbars.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace telvana
{

// Runs at the end of every render(), so m_closing latches the first request and later states
// cannot queue a second removal.
void CallView::scheduleClose(CallViewClosing closing)
{
    if (closing == CallViewClosing::stay || m_closing)
        return;
    m_closing = true;
    QPointer<CallView> self(this);
    // After the frame: remove the recorded route (or the top one), then say so.
    QTimer::singleShot(0, this, [self, closing] {
        if (!self)
            return;
        // Copied out first, because taking the route away may destroy this view; the last step
        // then touches only the local copy and not self.
        const auto send = self->m_links.send;
        Navigator *navigator = Navigator::of(self);
        log.d(self.data(),
            QStringLiteral("close: ")
                + (closing == CallViewClosing::removeNamedRoute ? QStringLiteral("remove route")
                                                                : QStringLiteral("pop")));
        if (navigator) {
            if (closing == CallViewClosing::removeNamedRoute) {
                // The recorded route name wins, and routeName() stands in when none is recorded.
                // If no route of that name can be removed, the top one is popped instead.
                const std::optional<QString> route
                    = self->m_links.callViewRoute ? self->m_links.callViewRoute() : std::nullopt;
                if (!navigator->removeRoute(route.value_or(routeName())) && navigator->canPop())
                    navigator->pop();
            } else if (navigator->canPop()) {
                navigator->pop();
            }
        }
        if (send)
            send(CloseCallViewVoIPEvent { false });
    });
}

// Transfer and SMS only open a sheet or page through their links. The other keys are turned into
// VoIP events by callActionEvents() and sent in the order of its list.
void CallView::tapAction(CallActionKey key)
{
    const ExtendedCallPtr call = m_state.activeCall;
    if (!call)
        return;
    if (key == CallActionKey::transfer) {
        if (m_links.openTransferSheet)
            m_links.openTransferSheet();
        return;
    }
    if (key == CallActionKey::sendSms) {
        const TelephonyData entry = entryOf(call->number);
        if (m_links.openSms)
            m_links.openSms(TransformerHelper::clearedPhoneNumber(call->number), entryVisitorId(call->number, entry));
        return;
    }
    if (key == CallActionKey::hangUp)
        m_transfer.reset(); // the call ends by the user's hand, not by a transfer
    for (const VoIPEvent &event : callActionEvents(key, *call))
        if (m_links.send)
            m_links.send(event);
}

// The close event goes out before the navigator moves, as popping may take this view away. In the
// power-dialer form one route is popped, so the page under the call screen stays.
void CallView::tapBack()
{
    if (m_links.send)
        m_links.send(CloseCallViewVoIPEvent { false });
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    if (callScreenPowerDialerForm(m_state)) {
        if (navigator->canPop())
            navigator->pop();
        return;
    }
    // Down to the first route, the main page.
    while (navigator->canPop())
        navigator->pop();
}

void CallView::tapCopy()
{
    if (!m_state.activeCall)
        return;
    QGuiApplication::clipboard()->setText(TransformerHelper::clearedPhoneNumber(m_state.activeCall->number));
    QPointer<CallView> self(this);
    // The notice waits for the next turn of the event loop, and the guarded pointer covers a view
    // deleted in between.
    QTimer::singleShot(0, this, [self] {
        if (self)
            SnackBarInfo::show(self, translate("Number copied to clipboard"));
    });
}

// With a CRM integration no contact page opens, only a notice. Otherwise the presence of contactId
// decides between editing that contact and creating one from the number.
void CallView::tapCreateOrEditContact()
{
    const ExtendedCallPtr call = m_state.activeCall;
    if (!call)
        return;
    if (m_state.user.crmIntegrationExists) {
        QPointer<CallView> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                SnackBarAlert::show(self, translate("Not implement"));
        });
        return;
    }
    const TelephonyData entry = entryOf(call->number);
    if (!entry.contactId) {
        if (m_links.openCreateContact)
            m_links.openCreateContact(call->number, entry, m_state.user.id);
        return;
    }
    if (m_links.openEditContact)
        m_links.openEditContact(*entry.contactId, call->number);
}

// Records which call is being transferred and where to. The outcome comes later: settleTransfer()
// reports success once that call has ended, present() drops the record on an alert.
void CallView::watchTransfer(const QString &number)
{
    const ExtendedCallPtr call = m_state.activeCall;
    if (!call)
        return;
    m_transfer = PendingTransfer { call->id, number };
    // Taken until proven otherwise: only an end reported from the other side, below, turns this to
    // false.
    m_transferTaken = true;
    delete m_transferWatch;
    // The far end hanging up meanwhile is no transfer: follow who ended the call.
    if (sip::SipCall *sipCall = VoIPBloc::sipCallOf(call.get())) {
        // The watcher is the context of the connection, so deleting it disconnects the lambda.
        // That is how a new transfer, a settled one or a refused one stops listening to the old
        // call.
        auto *watch = new QObject(this);
        m_transferWatch = watch;
        connect(sipCall, &sip::SipCall::stateReported, watch, [this](const sip::CallState &reported) {
            if ((reported.state == sip::CallStateKind::ENDED || reported.state == sip::CallStateKind::FAILED)
                && reported.originator != sip::Originator::local)
                m_transferTaken = false;
        });
    }
}

// Called from render() with each new state. It waits while the transferred call is still listed
// and not ended; a call already gone from the list counts as ended, since value() then gives a
// null pointer.
void CallView::settleTransfer(const VoIPState &state)
{
    if (!m_transfer)
        return;
    const ExtendedCallPtr call = state.calls->value(m_transfer->callId);
    if (call && call->extendedStatus != ExtendedCallStatuses::ended)
        return;
    // The record is copied before the reset because the notice at the end still needs its number.
    const PendingTransfer done = *m_transfer;
    m_transfer.reset();
    delete m_transferWatch;
    if (!m_transferTaken) {
        log.d(this, QStringLiteral("settleTransfer: the call ended before the transfer was taken"));
        return;
    }
    SnackBarInfo::show(this, translate("Transfer to ") + done.number);
}

// Acts on alerts only, and only while a transfer is pending. Clearing the record here keeps
// settleTransfer() from announcing a success when the call ends later.
void CallView::present(const VoIPPresentationEvent &event)
{
    const auto *alert = std::get_if<VoIPPresentationAlert>(&event);
    if (!alert || !m_transfer)
        return;
    // The REFER was refused: the call stays, and the notice says so.
    m_transfer.reset();
    delete m_transferWatch;
    SnackBarAlert::show(this, alert->message);
}

} // namespace telvana
