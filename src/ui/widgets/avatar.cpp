/*
 * Paints a round picture in layers: a background disc, then the photo clipped to that circle or
 * the initials, then a status dot or phone badge in the bottom right corner. The constructor
 * decodes the photo and works out the initials once, and paintEvent draws from those stored
 * values. Photo data that cannot be decoded leaves a null image, which sends painting to the
 * initials.
 */
#include "ui/widgets/avatar.h"

#include "ui/context.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace telvana
{

Avatar::Avatar(const QString &name, const std::optional<QByteArray> &photo, double size, bool phone,
    std::optional<QColor> backgroundColor, std::optional<QColor> statusColor, QWidget *parent)
    : QWidget(parent)
    , m_initials(initialsOf(name))
    , m_size(size)
    , m_phone(phone)
    , m_background(backgroundColor.value_or(QColor::fromRgba(AppColors::avatarBackground)))
    , m_status(statusColor)
{
    if (photo && !photo->isEmpty())
        m_photo = QImage::fromData(*photo);
    // Rounding up makes room for a fractional size: 34.5 gives a 35 pixel widget, while the circle
    // is still drawn 34.5 wide.
    setFixedSize(qCeil(size), qCeil(size));
}

QString Avatar::initialsOf(const QString &name)
{
    if (name.isEmpty())
        return {};
    // A single character returns before the upper-casing, so "a" stays "a".
    if (name.size() == 1)
        return name;
    static const QRegularExpression blanks(QStringLiteral(" +"));
    // " anna  maria lee" gives ANNA, MARIA and LEE, hence "AM"; "anna" alone gives "AN". Several
    // blanks and nothing else give no words and so an empty text.
    const QStringList words = name.trimmed().toUpper().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    if (words.size() == 1)
        return words.first().left(2);
    return words.at(0).left(1) + words.at(1).left(1);
}

void Avatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, m_size, m_size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawEllipse(circle);
    if (!m_photo.isNull()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        // The clip must end with the photo: the badge reaches into the corner of the square and
        // would otherwise be cut by the circle.
        painter.save();
        painter.setClipPath(clip);
        // The photo is scaled to cover the circle and then centred: 200 by 100 at size 40 becomes
        // 80 by 40, drawn from x = -20.
        const QImage scaled
            = m_photo.scaled(circle.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawImage(QPointF((m_size - scaled.width()) / 2, (m_size - scaled.height()) / 2), scaled);
        painter.restore();
    } else {
        QFont font(QStringLiteral("Roboto"));
        // The letter size follows the display width, not m_size, so initials do not shrink with a
        // smaller avatar.
        font.setPixelSize(qMax(1, qRound(BuildContextExtension::largeFontSize(styles::displayWidth()))));
        font.setWeight(QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.15);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(circle, Qt::AlignCenter, m_initials);
    }
    if (m_status) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_status);
        painter.drawEllipse(QRectF(m_size - 12, m_size - 12, 12, 12));
    } else if (m_phone) {
        // At size 48 the badge is 16 wide from (32, 32), and its icon is 8 wide, centred on (40,
        // 40).
        const double side = phoneBadgeSide();
        const QRectF badge(m_size - side, m_size - side, side, side);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(QColor::fromRgba(AppColors::grey));
        // A pen straddles the outline, so pulling the ellipse in by half of 1.5 keeps the whole
        // white ring inside the badge.
        painter.drawEllipse(badge.adjusted(0.75, 0.75, -0.75, -0.75));
        const double icon = phoneBadgeIconSize();
        painter.drawImage(QPointF(badge.center().x() - icon / 2, badge.center().y() - icon / 2),
            SvgPicture::render(AppIcons::kitIconPath(QStringLiteral("phone")),
                QSize(qMax(1, qRound(icon)), qMax(1, qRound(icon))), QColor(Qt::white), SvgPicture::Fit::Contain,
                devicePixelRatioF()));
    }
}

} // namespace telvana
