#include "ui/buttons/tile/tile_buttons.h"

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
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPointer>
#include <atomic>

namespace telvana
{

namespace
{

constexpr double kIconHeight = 28;
constexpr double kSplashRadius = 20;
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

TileIconButton::TileIconButton(const QString &iconName, const QColor &color, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(iconName)
    , m_color(color)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(iconName);
}

void TileIconButton::setIconColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize TileIconButton::sizeHint() const
{
    const int side = int(kSplashRadius * 2);
    return { side, side };
}

void TileIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if ((m_hovered || isDown()) && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, isDown() ? 31 : 15));
        const QPointF centre = QRectF(rect()).center();
        painter.drawEllipse(centre, kSplashRadius, kSplashRadius);
    }
    const QSize iconSize { int(kIconHeight), int(kIconHeight) };
    const QImage image
        = SvgPicture::render(AppIcons::popupMenuIconPath(m_icon), iconSize * devicePixelRatioF(), m_color);
    const QRect target(QPoint((width() - iconSize.width()) / 2, (height() - iconSize.height()) / 2), iconSize);
    painter.drawImage(target, image);
}

void TileIconButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TileIconButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---------------------------------------------------------------------------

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
    QPointer<TileCallButton> self(this);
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
    return checkNumberIsSip(phoneNumber) ? phoneNumber : TransformerHelper::clearedPhoneNumber(phoneNumber);
}

void TileCallButton::press()
{
    if (!m_calls)
        return;
    if (m_calls->liveCallCount() >= CallActions::maxActiveCalls) {
        SnackBarAlert::show(this, translate("You have reached maximum active calls"));
        return;
    }
    const QString number = numberToDial(m_phoneNumber);
    log.d(this, QStringLiteral("press: call"));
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
    setEnabled(!isMe && dialogId.has_value() && m_vrokId.has_value());
    connect(this, &QAbstractButton::clicked, this,
        [this] { transferDialogModal(this, m_fio.value_or(QString()), m_vrokId.value_or(QString()), m_onTransfer); });
}

// ---------------------------------------------------------------------------

TileAddButton::TileAddButton(
    std::optional<QString> phone, bool crmIntegrationExists, Client client, OpenEditor openEditor, QWidget *parent)
    : TileIconButton(QStringLiteral("add_to_contact"), black(), parent)
    , m_phone(std::move(phone))
    , m_crmIntegrationExists(crmIntegrationExists)
    , m_client(std::move(client))
    , m_openEditor(std::move(openEditor))
{
    setToolTip(translate("Add to existing"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_openEditor)
            return;
        m_openEditor(
            Request { m_crmIntegrationExists, m_client.id.value_or(0), newPhoneContact(m_phone.value_or(QString())) });
    });
}

ClientContact TileAddButton::newPhoneContact(const QString &phone)
{
    static std::atomic<qint64> next { 1 };
    ClientContact contact;
    // Far from the ids of saved directions; unique within this run.
    contact.id = (qint64(1) << 40) + next.fetch_add(1);
    contact.type = ClientContactType::phone;
    contact.name = QStringLiteral("work");
    contact.value = phone;
    contact.isNew = true;
    return contact;
}

// ---------------------------------------------------------------------------

TileMenuButton::TileMenuButton(
    const QString &iconName, const QString &label, std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(iconName)
    , m_label(label)
{
    setCursor(Qt::PointingHandCursor);
    setEnabled(bool(onPressed));
    if (onPressed)
        connect(this, &QAbstractButton::clicked, this, [onPressed] { onPressed(); });
}

QColor TileMenuButton::labelColor() const
{
    return m_hovered ? QColor(Qt::black) : QColor(0, 0, 0, 153);
}

QSize TileMenuButton::sizeHint() const
{
    QFont font = this->font();
    font.setPixelSize(qRound(styles::getFontSizeSmall()));
    const QFontMetrics metrics(font);
    // A label may hold a line break: measure every line.
    const QRect text = metrics.boundingRect(QRect(), Qt::AlignHCenter, m_label);
    return { qMax(int(kIconHeight), text.width()) + 8, int(kIconHeight) + text.height() + 6 };
}

void TileMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize iconSize { int(kIconHeight), int(kIconHeight) };
    // A button without an action draws its icon grey.
    std::optional<QColor> tint;
    if (!isEnabled())
        tint = QColor::fromRgba(AppColors::grey);
    const QImage image = SvgPicture::render(AppIcons::popupMenuIconPath(m_icon), iconSize * devicePixelRatioF(), tint);
    painter.drawImage(QRect(QPoint((width() - iconSize.width()) / 2, 2), iconSize), image);
    QFont font = this->font();
    font.setPixelSize(qRound(styles::getFontSizeSmall()));
    painter.setFont(font);
    painter.setPen(labelColor());
    painter.drawText(QRect(0, iconSize.height() + 4, width(), height() - iconSize.height() - 4),
        Qt::AlignHCenter | Qt::AlignTop, m_label);
}

void TileMenuButton::enterEvent(QEnterEvent *event)
{
    m_hovered = !m_hovered;
    update();
    QAbstractButton::enterEvent(event);
}

void TileMenuButton::leaveEvent(QEvent *event)
{
    m_hovered = !m_hovered;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace telvana
