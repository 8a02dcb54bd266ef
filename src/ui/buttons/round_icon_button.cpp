/*
 * Implements a button painted entirely by hand: a circle, an optional pressed highlight over it,
 * then the icon on top. The constructor and setBox() both keep the stored box and the widget's
 * fixed size in step, and painting works from the actual widget size. A click runs the stored
 * action; without one the button is disabled from the start.
 */
#include "ui/buttons/round_icon_button.h"

#include "ui/painting/svg_picture.h"

#include <QPainter>

namespace telvana
{

RoundIconButton::RoundIconButton(std::function<void()> onPressed, const QString &iconPath,
    std::optional<QColor> iconColor, const QColor &backgroundColor, double iconSize, double padding, double height,
    double width, QWidget *parent)
    : QAbstractButton(parent)
    , m_onPressed(std::move(onPressed))
    , m_iconPath(iconPath)
    , m_iconColor(iconColor)
    , m_background(backgroundColor)
    , m_iconSize(iconSize)
    , m_padding(padding)
    , m_box(width, height)
{
    setFixedSize(qRound(width), qRound(height));
    setCursor(Qt::PointingHandCursor);
    setEnabled(bool(m_onPressed));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

void RoundIconButton::setBox(double width, double height)
{
    // The box is stored before the resize because a layout that reacts to the new fixed size may
    // ask sizeHint(), which reads it.
    m_box = QSizeF(width, height);
    setFixedSize(qRound(width), qRound(height));
    update();
}

QSize RoundIconButton::sizeHint() const
{
    return m_box.toSize();
}

void RoundIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = qMin(width(), height());
    // The circle takes the shorter side and is centred: a box of 60 by 40 gives a circle of 40
    // with 10 free left and right.
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(Qt::NoPen);
    // When disabled, only the circle changes to translucent black; the icon keeps its colour.
    painter.setBrush(isEnabled() ? m_background : QColor(0, 0, 0, 31));
    painter.drawEllipse(circle);
    // The pressed colour is invalid until setPressedColor() is called, so by default a press
    // paints nothing extra.
    if (isDown() && m_pressed.isValid()) {
        painter.setBrush(m_pressed);
        painter.drawEllipse(circle);
    }
    // The padding keeps the icon inside the circle; the icon never grows past it.
    const double room = qMax(0.0, side - 2 * m_padding);
    // With side 40 and padding 8 the room is 24, so an icon of 30 shrinks to 24. A padding of 0
    // switches the limit off and the icon stays at 30.
    const double iconHeight = m_padding > 0 ? qMin(m_iconSize, room) : m_iconSize;
    // A width set on its own is used as given and is not limited by the padding.
    const double iconWidth = m_iconWidth ? *m_iconWidth : iconHeight;
    // At least one pixel each way, so that a tiny or zero size never asks for an empty picture.
    const QSize iconBox(qMax(1, qRound(iconWidth)), qMax(1, qRound(iconHeight)));
    // Rendered on each paint for the current pixel ratio, so the icon suits the screen the window
    // is on.
    const QImage icon
        = SvgPicture::render(m_iconPath, iconBox, m_iconColor, SvgPicture::Fit::Contain, devicePixelRatioF());
    painter.drawImage(
        QPointF(circle.center().x() - iconBox.width() / 2.0, circle.center().y() - iconBox.height() / 2.0), icon);
}

} // namespace telvana
