/*
 * Lays out a header, a thin line and a body box, and drives the body's height and opacity from one
 * progress value between 0 and 1. A click on the header just calls m_onTap; the open state changes
 * when the owner calls setExpanded, which runs the controller. The controller's values go to
 * apply, which stores the progress, resizes and fades the body and asks for a repaint.
 */
#include "ui/widgets/expandable_tile.h"

#include "ui/painting/app_colors.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace telvana
{

SliverExpandableTile::SliverExpandableTile(QWidget *leading, QWidget *trailing, QWidget *title, QWidget *subtitle,
    QWidget *body, bool expanded, std::function<void()> onTap, double cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_header(new QWidget(this))
    , m_bodyBox(new QWidget(this))
    , m_body(body)
    , m_fade(nullptr)
    , m_onTap(std::move(onTap))
    , m_radius(cornerRadius)
    , m_expanded(expanded)
    , m_progress(expanded ? 1.0 : 0.0)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(16, 10, 16, 10);
    headerLayout->setSpacing(12);
    if (leading)
        headerLayout->addWidget(leading, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(4);
    if (title)
        texts->addWidget(title);
    if (subtitle)
        texts->addWidget(subtitle);
    // The stretch of 1 holds even without title and subtitle, so the trailing view stays at the
    // right edge.
    headerLayout->addLayout(texts, 1);
    if (trailing)
        headerLayout->addWidget(trailing, 0, Qt::AlignVCenter);
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->installEventFilter(this);
    layout->addWidget(m_header);

    auto *line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, AppColors::black12());
    line->setPalette(palette);
    layout->addWidget(line);

    auto *bodyLayout = new QVBoxLayout(m_bodyBox);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    if (m_body) {
        bodyLayout->addWidget(m_body);
        m_fade = new QGraphicsOpacityEffect(m_body);
        m_body->setGraphicsEffect(m_fade);
    }
    layout->addWidget(m_bodyBox);

    m_controller.setDuration(kDurationMs);
    m_controller.setStartValue(0.0);
    m_controller.setEndValue(1.0);
    connect(&m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { apply(v.toDouble()); });
    // The controller has not run yet, so the starting state is applied by hand; a closed tile
    // would otherwise show its body.
    apply(m_progress);
}

double SliverExpandableTile::revealAt(double t)
{
    return QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(qBound(0.0, t, 1.0));
}

double SliverExpandableTile::fadeAt(double t)
{
    // The body stays invisible for the first 30 % of the run: t = 0.3 gives 0, t = 0.65 gives 0.5
    // and t = 1 gives 1. Smaller t makes this negative, hence the second bound.
    const double local = (qBound(0.0, t, 1.0) - 0.3) / 0.7;
    return QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(qBound(0.0, local, 1.0));
}

void SliverExpandableTile::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_controller.stop();
    m_controller.setDirection(expanded ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    // Run from where the controller stands now, so a reversal mid-run does not jump.
    m_controller.start();
    m_controller.setCurrentTime(int(m_progress * kDurationMs));
    update();
}

void SliverExpandableTile::apply(double t)
{
    m_progress = t;
    const int full = m_body ? m_body->sizeHint().height() : 0;
    // A body 200 high gets 100 at t = 0.5, but at t = 0.25 the curve gives 0.0625 and so 13.
    const int height = qRound(full * revealAt(t));
    m_bodyBox->setMaximumHeight(height);
    m_bodyBox->setVisible(height > 0);
    if (m_fade)
        m_fade->setOpacity(fadeAt(t));
    update();
}

bool SliverExpandableTile::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A press dragged off the header and released outside does not count as a tap.
        if (mouse->button() == Qt::LeftButton && m_header->rect().contains(mouse->position().toPoint()) && m_onTap)
            m_onTap();
        // Releases of other buttons are consumed here as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SliverExpandableTile::paintEvent(QPaintEvent *)
{
    // The tint remains during a closing run, when the flag is already false but the progress is
    // still above 0.
    if (!m_expanded && m_progress <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(path, AppColors::tint6());
}

} // namespace telvana
