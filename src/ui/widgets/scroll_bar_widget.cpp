/*
 * Resizes the child with the view, takes ownership of it and leaves vertical scrolling as the way
 * through it.
 */
#include "ui/widgets/scroll_bar_widget.h"

#include <QScrollBar>

namespace telvana
{

ScrollBarWidget::ScrollBarWidget(QWidget *child, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidget(child);
}

} // namespace telvana
