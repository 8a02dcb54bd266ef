/*
 * Covers its parent's area with a translucent layer and places one content widget on it, either as
 * a sheet along the bottom or as a centred dialog. Each resize lays the content out again. Presses
 * outside the content and the Escape key both end in the dismiss action, if one was given.
 */
#include "ui/navigator/modal_barrier.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace telvana
{

ModalBarrier::ModalBarrier(QWidget *content, bool bottomSheet, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_bottomSheet(bottomSheet)
    , m_dismiss(std::move(dismiss))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    content->setParent(this);
    // Changing the parent hides a widget, so it must be shown again.
    content->show();
}

void ModalBarrier::layoutContent()
{
    // Qt never makes the content smaller than its minimum size: placed by a
    // smaller hint, a bottom sheet would hang below the window's edge.
    const QSize hint
        = m_content->sizeHint().expandedTo(m_content->minimumSizeHint()).expandedTo(m_content->minimumSize());
    if (m_bottomSheet) {
        // A sheet gets at most 90 % of the height: with 800 available and a hint of 900 it is 720
        // high and starts at y = 80.
        const int height = qMin(hint.height(), int(this->height() * 0.9));
        m_content->setGeometry(0, this->height() - height, width(), height);
    } else {
        const int maxWidth = qMax(0, width() - 48);
        // At least 280 wide, unless the 24 pixel margins leave less: a hint of 200 gives 280 in a
        // width of 1000, but 252 in a width of 300.
        int w = qMin(qMax(hint.width(), qMin(280, maxWidth)), maxWidth);
        int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : hint.height();
        h = qMin(h, qMax(0, this->height() - 48));
        m_content->setGeometry((width() - w) / 2, (this->height() - h) / 2, w, h);
    }
}

void ModalBarrier::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 138));
}

void ModalBarrier::mousePressEvent(QMouseEvent *event)
{
    if (!m_content->geometry().contains(event->position().toPoint()) && m_dismiss)
        m_dismiss();
}

void ModalBarrier::resizeEvent(QResizeEvent *)
{
    layoutContent();
}

void ModalBarrier::keyPressEvent(QKeyEvent *event)
{
    // Without a dismiss action Escape is passed to the base class like other keys.
    if (event->key() == Qt::Key_Escape && m_dismiss) {
        m_dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace telvana
