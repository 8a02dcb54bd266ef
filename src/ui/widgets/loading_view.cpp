/*
 * Paints an arc whose angle and length both follow one looping animation value from 0 to 1, with
 * the loop started by the show event and stopped by the hide event.
 */
#include "ui/widgets/loading_view.h"

#include "ui/painting/app_colors.h"

#include <QPainter>

namespace telvana
{

LoadingView::LoadingView(QWidget *parent)
    : QWidget(parent)
{
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(1400);
    m_animation.setLoopCount(-1);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setMinimumSize(48, 48);
}

void LoadingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = m_animation.currentValue().toDouble();
    const QRectF arcBox(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36);
    painter.setPen(QPen(QColor::fromRgba(AppColors::primary), 4, Qt::SolidLine, Qt::RoundCap));
    // The arc turns and breathes between a short and a long stroke.
    const double sweep = 40 + 230 * (0.5 - 0.5 * std::cos(t * 2 * M_PI));
    // Angles are in sixteenths of a degree, and negative ones turn clockwise. One loop makes two
    // full turns, so its end meets its start; the sweep goes from 40 degrees to 270 at t = 0.5 and
    // back.
    const int start = int(-t * 720 * 16) % (360 * 16);
    painter.drawArc(arcBox, start, int(sweep * 16));
}

void LoadingView::showEvent(QShowEvent *)
{
    m_animation.start();
}

void LoadingView::hideEvent(QHideEvent *)
{
    m_animation.stop();
}

} // namespace telvana
