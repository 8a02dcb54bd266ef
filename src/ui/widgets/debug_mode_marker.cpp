/*
 * Lays out an icon and a fixed text in the middle of a strip, whose background paintEvent fills
 * beneath those child widgets.
 */
#include "ui/widgets/debug_mode_marker.h"

#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace telvana
{

DebugModeMarker::DebugModeMarker(QWidget *parent)
    : QWidget(parent)
{
    // Mouse events pass through to what lies beneath, so a strip laid over other content does not
    // block clicks there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(4);
    layout->addStretch(1);
    layout->addWidget(AppIcons::kitIcon(QStringLiteral("bug"), 14, QColor(Qt::white), this));
    auto *label = new QLabel(QStringLiteral("DEBUG MODE"), this);
    TextStyle { QColor(Qt::white), 8, 400, 0.5, QStringLiteral("Roboto") }.applyTo(label);
    layout->addWidget(label);
    layout->addStretch(1);
    // The height stays at the layout's hint: the taller child plus 2 above and 2 below.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DebugModeMarker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(AppColors::debugMarker));
}

} // namespace telvana
