/*
 * Draws a bundled user picture, clipped to a circle, in the middle of a widget of fixed size.
 */
#include "ui/elements/dummy_icon.h"

#include "ui/painting/svg_picture.h"

#include <QPainter>
#include <QPainterPath>

namespace telvana
{

DummyIcon::DummyIcon(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(32, 32);
}

void DummyIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(6, 6, 20, 20));
    // The clip has to be set before the image is drawn, or the picture's square corners would
    // show.
    painter.setClipPath(circle);
    painter.drawImage(QPointF(6, 6),
        SvgPicture::render(QStringLiteral("assets/images/user/user_2.svg"), QSize(20, 20), std::nullopt,
            SvgPicture::Fit::Cover, devicePixelRatioF()));
}

} // namespace telvana
