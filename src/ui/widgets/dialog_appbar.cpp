/*
 * Places two parts by hand: a 56 high row with back button, title and actions, and a box at the
 * bottom that clips a lower view. setExpanded changes the widget's own height at once and lets the
 * animation move m_lowerHeight to its target, while layoutLower turns that value into geometry on
 * each step and each resize. The back button pops the Navigator found for this widget and is shown
 * when that Navigator has something to pop.
 */
#include "ui/widgets/dialog_appbar.h"

#include "ui/context.h"
#include "ui/navigator/navigator.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/display_metrics.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/painting/text_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace telvana
{

DialogAppBar::DialogAppBar(const QList<QWidget *> &actions, QWidget *lowerView, bool expanded, QWidget *titleView,
    double expandedHeight, QWidget *parent)
    : QWidget(parent)
    , m_bar(new QWidget(this))
    , m_back(new QToolButton(m_bar))
    , m_lower(lowerView)
    , m_lowerBox(new QWidget(this))
    , m_expanded(expanded)
    , m_expandedHeight(expandedHeight)
    , m_lowerHeight(expanded ? expandedHeight : 0)
{
    auto *layout = new QHBoxLayout(m_bar);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(0);
    m_back->setObjectName(QStringLiteral("pageBack"));
    m_back->setFixedWidth(34);
    // Rendered at 44 and shown at 22, so the arrow has twice the pixels per side that its logical
    // size needs.
    m_back->setIcon(
        SvgPicture::icon(AppIcons::kitIconPath(QStringLiteral("arrow_back")), QSize(44, 44), AppColors::black75()));
    m_back->setIconSize(QSize(22, 22));
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    Navigator::markBackArrow(m_back);
    connect(m_back, &QToolButton::clicked, this, [this] {
        // Looked up on each click, so the bar can be built before it is placed in a navigator; a
        // click without one does nothing.
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
    layout->addWidget(m_back);
    if (titleView) {
        titleView->setParent(m_bar);
        followDisplaySize(titleView, [titleView] {
            TextStyle { AppColors::black75(), BuildContextExtension::mediumFontSize(styles::displayWidth()), 400, 0,
                QStringLiteral("Roboto") }
                .applyTo(titleView);
        });
        layout->addWidget(titleView, 1);
    } else {
        layout->addStretch(1);
    }
    for (QWidget *action : actions) {
        action->setParent(m_bar);
        layout->addWidget(action);
    }
    // The lower view is a child of the box, not of the bar, because the box's bounds cut it off
    // while the height changes.
    if (m_lower)
        m_lower->setParent(m_lowerBox);
    m_lowerBox->setAttribute(Qt::WA_TranslucentBackground);

    m_animation.setDuration(300);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_lowerHeight = value.toDouble();
        layoutLower();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(qRound(preferredHeight()));
}

void DialogAppBar::setExpanded(bool expanded)
{
    // Returning early keeps a repeated call from restarting a running animation.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    setFixedHeight(qRound(preferredHeight()));
    m_animation.stop();
    // Starting from the present height lets a change halfway turn back without a jump: a collapse
    // at 20 runs from 20 to 0.
    m_animation.setStartValue(m_lowerHeight);
    m_animation.setEndValue(expanded ? m_expandedHeight : 0.0);
    m_animation.start();
}

QSize DialogAppBar::sizeHint() const
{
    return QSize(400, qRound(preferredHeight()));
}

void DialogAppBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

void DialogAppBar::resizeEvent(QResizeEvent *)
{
    m_bar->setGeometry(0, 0, width(), 56);
    layoutLower();
}

void DialogAppBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const Navigator *navigator = Navigator::of(this);
    // Checked at each show, because the navigator may have gained or lost pages since the bar was
    // built.
    m_back->setVisible(navigator && navigator->canPop());
}

void DialogAppBar::layoutLower()
{
    // In a 91 high bar with m_lowerHeight at 10, the box covers y 81 to 91 and shows the top 10
    // pixels of the view.
    const int h = qRound(m_lowerHeight);
    // The box sits at the bottom of the bar; the view keeps its full height and is clipped.
    m_lowerBox->setGeometry(0, height() - h, width(), h);
    if (m_lower)
        m_lower->setGeometry(0, 0, width(), qRound(m_expandedHeight));
    m_lowerBox->setVisible(h > 0);
}

} // namespace telvana
