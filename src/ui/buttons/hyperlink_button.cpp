/*
 * Paints a one-line link by hand and opens its address on a left click. Entering and leaving only
 * flip the hover flag and ask for a repaint; the font and the shortened text are then worked out
 * afresh from that flag and the current width. The size methods let a layout shrink the link down
 * to an ellipsis.
 */
#include "ui/buttons/hyperlink_button.h"

#include "ui/url_opener.h"

#include <QMouseEvent>
#include <QPainter>

namespace telvana
{

HyperlinkButton::HyperlinkButton(
    const QString &text, const QString &address, const QColor &color, double fontSize, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_address(address)
    , m_color(color)
{
    QFont f(QStringLiteral("Roboto"));
    f.setPixelSize(qMax(1, qRound(fontSize)));
    setFont(f);
    setToolTip(address);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QFont HyperlinkButton::currentFont() const
{
    // Works on a copy, so the widget's own font, which the size methods measure, never carries the
    // underline.
    QFont f = font();
    f.setUnderline(!m_hovered);
    return f;
}

QString HyperlinkButton::shownText() const
{
    // Depends on the width at the time of the call, so the result can change after a resize; text
    // that fits comes back whole.
    return QFontMetrics(currentFont()).elidedText(m_text, Qt::ElideRight, width());
}

QSize HyperlinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The extra 2 and 4 pixels are slack around the text, so at its hinted width the label is not
    // cut.
    return QSize(metrics.horizontalAdvance(m_text) + 2, metrics.height() + 4);
}

QSize HyperlinkButton::minimumSizeHint() const
{
    // Without this small minimum, a layout would take the full text width as the least and the
    // text would never be shortened.
    return QSize(QFontMetrics(font()).horizontalAdvance(QStringLiteral("...")) + 2, sizeHint().height());
}

void HyperlinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(currentFont());
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

void HyperlinkButton::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void HyperlinkButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void HyperlinkButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release, and only while the pointer is still inside, so dragging off the link before
    // letting go cancels the click. Both the position and rect() are in the widget's own
    // coordinates.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        UrlOpener::launch(this, m_address);
}

} // namespace telvana
