/*
 * Paints a label's text shortened to the width at hand. shownText works out the shortened form on
 * demand from the current width, font and mode; painting draws it, and isElided compares it with
 * the whole text. updateToolTip runs on mode, size and font changes and again at each paint, which
 * is how a new text set through QLabel gets its tool tip.
 */
#include "ui/widgets/elided_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace telvana
{

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // The gallery's layout check measures what the label paints, not its text.
    setProperty("telvanaElides", true);
    // Preferred lets a layout shrink the label below its size hint, down to minimumSizeHint.
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    updateToolTip();
    update();
}

QString ElidedLabel::shownText() const
{
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    return fontMetrics().elidedText(text(), m_mode, room.width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    const int ellipsis = fontMetrics().horizontalAdvance(QString(QChar(0x2026)));
    // An ellipsis plus the margins is enough; a text narrower than that keeps its own width.
    // margin() counts twice, once per side.
    return QSize(std::min(whole.width(), ellipsis + margins.left() + margins.right() + 2 * margin()), whole.height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    updateToolTip();
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
        isEnabled(), shownText(), foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateToolTip();
}

void ElidedLabel::updateToolTip()
{
    // Only a tool tip the label set itself is replaced.
    if (!m_ownToolTip && !toolTip().isEmpty())
        return;
    const bool elided = isElided();
    // Once the text fits, the tip is emptied and the flag cleared, so a tip the caller sets after
    // that is kept.
    m_ownToolTip = elided;
    setToolTip(elided ? text() : QString());
}

} // namespace telvana
