/*
 * Paints a corner-to-corner gradient worked out from the current rect at each paint, so it follows
 * resizing.
 */
#include "bloc/splash/brand_gradient_widget.h"

#include "ui/painting/app_colors.h"

#include <QLinearGradient>
#include <QPainter>

namespace telvana
{

BrandGradientWidget::BrandGradientWidget(QWidget *parent)
    : QWidget(parent)
{
    // Qt then skips erasing the background, so paintEvent has to cover the whole exposed area with
    // opaque colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BrandGradientWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0.0, QColor::fromRgba(AppColors::primary).lighter(150));
    gradient.setColorAt(0.55, Qt::white);
    gradient.setColorAt(1.0, Qt::white);
    painter.fillRect(rect(), gradient);
}

} // namespace telvana
