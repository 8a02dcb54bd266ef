/*
 * Draws SVG resources at a requested size, either into a QImage or as a fixed-size widget.
 * setAsset parses the picture to learn whether it is valid and what its natural size is, and
 * sizeHint turns that into the widget's size. paintEvent passes the stored path and settings to
 * the static render, which parses the picture again for each call. No rendered image is kept
 * between paints, so a colour change needs just a repaint.
 */
#include "ui/painting/svg_picture.h"

#include "app/app_logs.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace telvana
{

SvgPicture::SvgPicture(const QString &assetPath, double height, std::optional<QColor> color, Fit fit,
    std::optional<double> width, QWidget *parent)
    : QWidget(parent)
    , m_height(height)
    , m_width(width)
    , m_color(color)
    , m_fit(fit)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAsset(assetPath);
}

QString SvgPicture::resourcePath(const QString &assetPath)
{
    if (assetPath.startsWith(QLatin1Char(':')))
        return assetPath;
    return QStringLiteral(":/") + assetPath;
}

void SvgPicture::setAsset(const QString &assetPath)
{
    m_path = assetPath;
    QSvgRenderer renderer(resourcePath(assetPath));
    m_valid = renderer.isValid();
    if (!m_valid)
        log.w(this, QStringLiteral("missing picture ") + assetPath);
    // The 1 by 1 fallback for an invalid picture or an empty view box keeps sizeHint from dividing
    // by zero; without a given width such a picture takes a square of m_height.
    m_natural = m_valid ? renderer.viewBoxF().size() : QSizeF(1, 1);
    if (m_natural.isEmpty())
        m_natural = QSizeF(1, 1);
    setFixedSize(sizeHint());
    update();
}

void SvgPicture::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

QSize SvgPicture::sizeHint() const
{
    // A 48 by 24 view box at height 20 gives 20 * 48 / 24 = 40 wide.
    const double width = m_width ? *m_width : m_height * m_natural.width() / m_natural.height();
    return QSize(qRound(width), qRound(m_height));
}

QIcon SvgPicture::icon(
    const QString &assetPath, QSize size, std::optional<QColor> color, Fit fit, qreal devicePixelRatio)
{
    return QIcon(QPixmap::fromImage(render(assetPath, size, color, fit, devicePixelRatio)));
}

QImage SvgPicture::render(
    const QString &assetPath, QSize size, std::optional<QColor> color, Fit fit, qreal devicePixelRatio)
{
    // The image holds size times ratio real pixels but is painted in logical units: 24 by 24 at
    // ratio 2 has 48 by 48 pixels, while the painter's coordinates still run to 24.
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath(assetPath));
    if (!renderer.isValid() || size.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF box(size);
    QSizeF natural = renderer.viewBoxF().size();
    if (natural.isEmpty())
        natural = box;
    QRectF target(QPointF(0, 0), box);
    if (fit != Fit::Fill) {
        const QSizeF scaled
            = natural.scaled(box, fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        // Centres the scaled picture: a 100 by 50 view box covering a 40 by 40 box becomes 80 by
        // 40 at x = -20, and the clip cuts 20 off either side.
        target = QRectF(QPointF((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2), scaled);
        painter.setClipRect(QRectF(QPointF(0, 0), box));
    }
    renderer.render(&painter, target);
    if (color) {
        // Source-in weights the new colour by the alpha already in the image, so the tint has to
        // follow the rendering; transparent pixels stay transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(QPointF(0, 0), box), *color);
    }
    return image;
}

void SvgPicture::paintEvent(QPaintEvent *)
{
    if (!m_valid)
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), render(m_path, size(), m_color, m_fit, devicePixelRatioF()));
}

} // namespace telvana
