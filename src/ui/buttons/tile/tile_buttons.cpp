/*
 * Draws clickable SVG icons, with or without a label, and turns their clicks into calls to
 * functions given by the owner. The plain icon button only reports the click. The add button
 * builds on it and, on a click, packs its client and a new phone contact into a request for the
 * editor. The menu button runs a single callback and is enabled only if it has one. Pictures are
 * rendered again at each paint, so a changed colour needs no more than an update.
 */
#include "ui/buttons/tile/tile_buttons.h"

#include "app/app_logs.h"
#include "services/localization.h"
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

QColor black()
{
    return QColor(Qt::black);
}

} // namespace

TileIconButton::TileIconButton(const QString &iconName, const QColor &color, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(iconName)
    , m_color(color)
{
    setCursor(Qt::PointingHandCursor);
    // A click or the Tab key doesn't move the keyboard focus here, so a text field in use keeps
    // it.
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
    // The diameter of the highlight, 40, so that the full circle fits at the hinted size.
    const int side = int(kSplashRadius * 2);
    return { side, side };
}

void TileIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled button shows no highlight. The alpha is out of 255: 31 is about 12 % black while
    // pressed, 15 about 6 % while hovered.
    if ((m_hovered || isDown()) && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, isDown() ? 31 : 15));
        const QPointF centre = QRectF(rect()).center();
        painter.drawEllipse(centre, kSplashRadius, kSplashRadius);
    }
    const QSize iconSize { int(kIconHeight), int(kIconHeight) };
    // Rendered in device pixels and drawn into a target in logical ones, which keeps it sharp: at
    // a ratio of 2 the image is 56 by 56 for a target of 28 by 28.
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
        // Calling an empty std::function throws, so a button without an editor has to stop here.
        if (!m_openEditor)
            return;
        // The contact is made at the click, so each click sends a new id. A client without an id
        // is sent as 0, and a missing phone as an empty string.
        m_openEditor(
            Request { m_crmIntegrationExists, m_client.id.value_or(0), newPhoneContact(m_phone.value_or(QString())) });
    });
}

ClientContact TileAddButton::newPhoneContact(const QString &phone)
{
    // Shared by all callers of this function, including the row menu's template client. The atomic
    // step gives each call its own number, even across threads; the first id is 1099511627776 + 1.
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
    // A disabled button emits no clicks, so nothing is connected without a callback. Enabling such
    // a button later would not give it an action.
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
    // paintEvent must use this same font size, or the label would no longer match the space
    // measured here.
    font.setPixelSize(qRound(styles::getFontSizeSmall()));
    const QFontMetrics metrics(font);
    // A label may hold a line break: measure every line.
    const QRect text = metrics.boundingRect(QRect(), Qt::AlignHCenter, m_label);
    // The 6 is split by paintEvent: 2 above the icon, 2 between icon and label, 2 below. A label
    // 30 high gives 28 + 30 + 6 = 64, with the icon from 2 to 30 and the label from 32 to 62.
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
