/*
 * Paints a clickable glyph in up to three layers: a fill disc, a hover disc, then the tinted
 * picture. Everything is placed from the padding and glyph size, which also make up the size hint.
 */
#include "chat/glyph_button.h"

#include "ui/painting/svg_picture.h"

#include <QEnterEvent>
#include <QPainter>

namespace telvana::chat
{

GlyphButton::GlyphButton(const QString &assetPath, QColor color, int glyphSize, QMargins padding, QWidget *parent)
    : QAbstractButton(parent)
    , m_asset(assetPath)
    , m_color(color)
    , m_glyphSize(glyphSize)
    , m_padding(padding)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void GlyphButton::setAsset(const QString &assetPath)
{
    m_asset = assetPath;
    update();
}

void GlyphButton::setColor(QColor color)
{
    m_color = color;
    update();
}

QSize GlyphButton::sizeHint() const
{
    return QSize(m_glyphSize, m_glyphSize).grownBy(m_padding);
}

void GlyphButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GlyphButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void GlyphButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect glyph(m_padding.left(), m_padding.top(), m_glyphSize, m_glyphSize);
    // QRectF keeps the true middle: a 24 pixel glyph at 0 has its centre at 12, where
    // QRect::center() would give 11 and shift the discs.
    const QPointF centre = QRectF(glyph).center();
    painter.setPen(Qt::NoPen);
    if (m_fill.alpha() > 0) {
        painter.setBrush(isEnabled() ? m_fill : QColor(Qt::lightGray));
        // A 24 pixel glyph gets a radius of 18, six pixels beyond its edge; padding smaller than
        // that cuts the disc off.
        const qreal radius = m_glyphSize * 0.5 + 6;
        painter.drawEllipse(centre, radius, radius);
    }
    // Drawn over the fill so that hovering darkens it; a disabled button shows no hover disc.
    if (m_hover && isEnabled()) {
        painter.setBrush(QColor(0, 0, 0, 14));
        painter.drawEllipse(centre, 20, 20);
    }
    const QImage image = SvgPicture::render(
        m_asset, QSize(m_glyphSize, m_glyphSize), m_color, SvgPicture::Fit::Contain, devicePixelRatioF());
    painter.drawImage(glyph, image);
}

} // namespace telvana::chat
