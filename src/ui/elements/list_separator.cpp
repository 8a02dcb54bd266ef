/*
 * Draws a thin line centred in a strip whose height follows the display-scaled divider height.
 */
#include "ui/elements/list_separator.h"

#include "ui/painting/app_colors.h"
#include "ui/painting/display_metrics.h"
#include "ui/painting/styles.h"

#include <QPainter>

namespace telvana
{

ListSeparator::ListSeparator(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The callback reads the hint afresh, because the fixed height would otherwise keep its old
    // value.
    followDisplaySize(this, [this] { setFixedHeight(sizeHint().height()); });
}

QSize ListSeparator::sizeHint() const
{
    return QSize(100, qRound(styles::getDividerHeight()));
}

void ListSeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double start = styles::getSizeTileTitle();
    const double end = styles::getFontSizeLarge();
    // In a row narrower than both indents the length stays 0: width 50 with indents 40 and 20
    // would give -10.
    painter.fillRect(QRectF(start, height() / 2.0 - 0.5, qMax(0.0, width() - start - end), 1), AppColors::black12());
}

} // namespace telvana
