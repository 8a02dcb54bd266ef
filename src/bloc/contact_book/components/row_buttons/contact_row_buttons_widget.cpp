/*
 * Implements the icon buttons of a contact row: placing a call, transferring the current call and
 * handing a dialog to a colleague. Colour and enabled state are fixed at construction, so a change
 * of either needs a new button. The two call buttons act through CallActions and may then pop the
 * current route. The dialog button only opens the message window, which runs the transfer callback
 * once a text is sent.
 */
#include "bloc/contact_book/components/row_buttons/contact_row_buttons_widget.h"

#include "app/app_logs.h"
#include "bloc/contact_book/call_actions.h"
#include "bloc/contact_book/components/employees/transfer_dialog_modal.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/debouncer.h"
#include "services/helpers/transformer_helper.h"
#include "services/localization.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"

#include <QPointer>

namespace telvana
{

namespace
{

constexpr int kTooltipDelayMs = 2000;

QColor black()
{
    return QColor(Qt::black);
}
QColor grey()
{
    return QColor::fromRgba(AppColors::grey);
}

void popRoute(QWidget *context)
{
    if (Navigator *navigator = Navigator::of(context); navigator && navigator->canPop())
        navigator->pop();
}

} // namespace

TileCallButton::TileCallButton(CallActions *calls, std::optional<QString> id, QString phoneNumber, bool disabled,
    bool popAfterCall, const TimerFactory &timers, QWidget *parent)
    : TileIconButton(QStringLiteral("call"), disabled ? grey() : black(), parent)
    , m_calls(calls)
    , m_id(std::move(id))
    , m_phoneNumber(std::move(phoneNumber))
    , m_popAfterCall(popAfterCall)
    , m_tooltipDelay(timers ? std::make_unique<Debouncer>(kTooltipDelayMs, timers())
                            : std::make_unique<Debouncer>(kTooltipDelayMs))
{
    setEnabled(!disabled);
    // The delayed callback may come after the button is gone; the guarded pointer is null by then.
    QPointer<TileCallButton> self(this);
    // The delay counts from construction, not from hovering, so a new row has no tooltip for its
    // first two seconds.
    m_tooltipDelay->run([self] {
        if (!self)
            return;
        self->m_showTooltip = true;
        self->setToolTip(translate("Call"));
    });
    connect(this, &QAbstractButton::clicked, this, &TileCallButton::press);
}

TileCallButton::~TileCallButton()
{
    m_tooltipDelay->cancel();
}

QString TileCallButton::numberToDial(const QString &phoneNumber)
{
    // A SIP number is dialled exactly as given; any other is cleared first.
    return checkNumberIsSip(phoneNumber) ? phoneNumber : TransformerHelper::clearedPhoneNumber(phoneNumber);
}

void TileCallButton::press()
{
    if (!m_calls)
        return;
    // Checked at each press, since the number of live calls can change while the row is on screen.
    if (m_calls->liveCallCount() >= CallActions::maxActiveCalls) {
        SnackBarAlert::show(this, translate("You have reached maximum active calls"));
        return;
    }
    const QString number = numberToDial(m_phoneNumber);
    log.d(this, QStringLiteral("press: call"));
    // A missing id is passed as an empty string. The call is placed before the route is popped,
    // because popping may destroy the page this button sits on.
    m_calls->callTheNumber(number, m_id.value_or(QString()));
    if (m_popAfterCall)
        popRoute(this);
}

// ---------------------------------------------------------------------------

TileTransferButton::TileTransferButton(CallActions *calls, QString number, bool enabled, QWidget *parent)
    : TileIconButton(QStringLiteral("transfer_call"), enabled ? black() : grey(), parent)
    , m_calls(calls)
    , m_number(std::move(number))
{
    setToolTip(translate("Transfer call"));
    setEnabled(enabled);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_calls)
            return;
        QWidget *context = parentWidget() ? parentWidget() : this;
        // Skipped when CallActions announces the outcome itself, so the user does not get two
        // messages for one transfer.
        if (!m_calls->announcesTransferOutcome())
            SnackBarInfo::show(context, QStringLiteral("Transfer to ") + m_number);
        m_calls->blindTransfer(m_number);
        popRoute(context);
    });
}

// ---------------------------------------------------------------------------

TileTransferDialogButton::TileTransferDialogButton(std::optional<QString> dialogId, std::optional<QString> vrokId,
    std::optional<QString> fio, bool isMe, OnTransfer onTransfer, QWidget *parent)
    : TileIconButton(QStringLiteral("transfer_dialog"), isMe ? grey() : black(), parent)
    , m_vrokId(std::move(vrokId))
    , m_fio(std::move(fio))
    , m_onTransfer(std::move(onTransfer))
{
    setToolTip(translate("Transfer dialog"));
    // Needs both ids: a dialog without a colleague's vrokId leaves the button disabled. The member
    // is read because the parameter has already been moved from.
    setEnabled(!isMe && dialogId.has_value() && m_vrokId.has_value());
    connect(this, &QAbstractButton::clicked, this,
        [this] { transferDialogModal(this, m_fio.value_or(QString()), m_vrokId.value_or(QString()), m_onTransfer); });
}

} // namespace telvana
