/*
 * Stacks a fixed-height bar with a back button and a title above a body that takes the remaining
 * height. The back button runs m_onReturn if there is one and otherwise pops the page's Navigator.
 * updateBackButton settles whether the button is visible, once at construction and again on each
 * show, because the page's place in the navigator can have changed in between. The title is looked
 * up from its key again after a language change.
 */
#include "ui/widgets/simple_page.h"

#include "services/localization.h"
#include "ui/navigator/navigator.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/text_style.h"
#include "ui/widgets/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace telvana
{

SimplePage::SimplePage(QWidget *body, const QString &titleKey, std::function<void()> onReturn, QWidget *parent)
    : QWidget(parent)
    , m_titleKey(titleKey)
    , m_onReturn(std::move(onReturn))
    , m_body(body)
    , m_title(new ElidedLabel(QString(), this))
    , m_back(new QToolButton(this))
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto *barLayout = new QHBoxLayout(bar);
    m_barLayout = barLayout;
    barLayout->setContentsMargins(4, 0, 16, 0);
    barLayout->setSpacing(8);
    // The picture is made at twice the shown size of 24, which leaves enough detail for a display
    // scale of 2.
    m_back->setIcon(
        SvgPicture::icon(AppIcons::kitIconPath(QStringLiteral("arrow_back")), QSize(48, 48), AppColors::black75()));
    m_back->setObjectName(QStringLiteral("pageBack"));
    Navigator::markBackArrow(m_back);
    m_back->setIconSize(QSize(24, 24));
    m_back->setFixedSize(48, 48);
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    // The radius is half the button's 48, so the pressed background is a circle.
    m_back->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 24px; background: transparent; }"
                                         " QToolButton:pressed { background: rgba(0,0,0,20); }"));
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (m_onReturn) {
            m_onReturn();
        } else if (Navigator *navigator = Navigator::of(this)) {
            navigator->pop();
        }
    });
    barLayout->addWidget(m_back);
    TextStyle { AppColors::black75(), 20, 400, 0, QStringLiteral("Open Sans") }.applyTo(m_title);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    barLayout->addWidget(m_title, 1);
    layout->addWidget(bar);

    if (body) {
        body->setParent(this);
        TextStyle { AppColors::black75(), 16, 400, 0, QStringLiteral("Open Sans") }.applyTo(body);
        layout->addWidget(body, 1);
    } else {
        // Without a body the stretch holds the bar at the top.
        layout->addStretch(1);
    }
    retranslate();
    updateBackButton();
    connect(&Localization::instance(), &Localization::languageChanged, this, &SimplePage::retranslate);
}

QString SimplePage::shownTitle() const
{
    return m_title->text();
}

void SimplePage::retranslate()
{
    m_title->setText(translate(m_titleKey));
}

void SimplePage::updateBackButton()
{
    bool back = true;
    // A return handler alone is enough to show the arrow; the navigator is asked just when there
    // is none.
    if (!m_onReturn) {
        // The page may be the route itself or the frame of a route's screen.
        const Navigator *navigator = Navigator::of(this);
        const QWidget *route = navigator ? navigator->currentPage() : nullptr;
        // The page must be in the route now on top, as pop would otherwise close a different one.
        // With no navigator, or nothing to go back to, the arrow is hidden.
        back = navigator && navigator->canPop() && route && (route == this || route->isAncestorOf(this));
    }
    m_back->setVisible(back);
    // Without the arrow the title keeps the page's text margin.
    m_barLayout->setContentsMargins(back ? 4 : 16, 0, 16, 0);
}

void SimplePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateBackButton();
}

} // namespace telvana
