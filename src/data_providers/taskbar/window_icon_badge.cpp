#include "data_providers/taskbar/window_icon_badge.h"

#include "app/app_logs.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace telvana
{

WindowIconBadge::WindowIconBadge(IconSink sink, std::optional<QIcon> baseIcon)
    : m_sink(std::move(sink))
    , m_base(std::move(baseIcon))
{
    if (!m_sink)
        m_sink = [](const QIcon &icon) { QGuiApplication::setWindowIcon(icon); };
}

QIcon WindowIconBadge::base()
{
    // The icon as it was before the first badge.
    if (!m_base)
        m_base = QGuiApplication::windowIcon();
    return *m_base;
}

void WindowIconBadge::setOverlay(const std::optional<QString> &resourcePath)
{
    // The icon is drawn at every size and each top-level window is handed all
    // of them: only a different badge is worth that.
    if (m_shown && *m_shown == resourcePath)
        return;
    m_shown = resourcePath;
    if (!resourcePath) {
        m_sink(base());
        return;
    }
    // A badge drawn once is kept: Qt's pixmap cache holds on to the pixmaps
    // of every icon a window was handed (up to its limit of 10 MiB), so a
    // badge drawn anew each time would leave a set behind at every change.
    auto composed = m_composed.constFind(*resourcePath);
    if (composed == m_composed.constEnd())
        composed = m_composed.insert(*resourcePath, compose(base(), *resourcePath));
    m_sink(*composed);
}

QIcon WindowIconBadge::compose(const QIcon &base, const QString &resourcePath)
{
    const QImage badge(resourcePath);
    if (badge.isNull())
        log.w("WindowIconBadge", QStringLiteral("compose: badge image not readable: ") + resourcePath);
    QIcon out;
    for (const int side : { 16, 24, 32, 48, 64, 128 }) {
        QPixmap canvas(side, side);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!base.isNull())
            base.paint(&painter, QRect(0, 0, side, side));
        if (!badge.isNull()) {
            const int b = (side * 5 + 7) / 8;
            painter.drawImage(QRect(side - b, side - b, b, b), badge);
        }
        painter.end();
        out.addPixmap(canvas);
    }
    return out;
}

} // namespace telvana
