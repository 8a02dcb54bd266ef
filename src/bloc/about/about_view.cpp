/*
 * Builds the product information page and keeps its texts and font sizes up to date. The
 * constructor puts the picture, texts and links into a scrolling column, with the version and
 * rights lines fixed below it, and wraps everything in a page with a back action. Label fonts are
 * set once after construction and again on each resize. A click on the licenses label comes in
 * through an event filter and opens another page on the navigator.
 */
#include "bloc/about/about_view.h"

#include "app/env.h"
#include "bloc/license/licenses_view.h"
#include "bloc/settings/components/version_line_widget.h"
#include "services/localization.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/context.h"
#include "ui/navigator/navigator.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/cached_picture.h"
#include "ui/painting/svg_picture.h"
#include "ui/retranslate.h"
#include "ui/widgets/simple_page.h"

#include <QDate>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

// Counted in QString characters, without the dots: a text of 40 stays whole, while one of 41 is
// cut to 40 and becomes 43 long with the dots.
constexpr int kTermsMaxLength = 40;

QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

// The limit applies to the translated text, so whether it is cut depends on the language.
QString aboutTermsOfUseText()
{
    const QString text = translate("Terms of Use");
    return text.size() > kTermsMaxLength ? text.left(kTermsMaxLength) + QStringLiteral("...") : text;
}

QString aboutRightsNotice(int year)
{
    return QStringLiteral("© %1 Orvanta").arg(year);
}

AboutView::AboutView(SettingsCoreLink link, std::function<void()> onReturn, int year, QWidget *parent)
    : QWidget(parent)
    , m_year(year > 0 ? year : QDate::currentDate().year())
{
    setObjectName(QString::fromLatin1(routeName));
    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 10, 0, 10);
    bodyLayout->setSpacing(4);

    auto *scroll = new QScrollArea;
    // The column follows the width of the viewport, so with the horizontal bar off the description
    // wraps instead of running out of view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *upper = new QWidget;
    upper->setObjectName(QStringLiteral("aboutUpper"));
    // The id selector limits the white background to this widget; a bare rule would pass on to the
    // labels inside it.
    upper->setStyleSheet(QStringLiteral("#aboutUpper { background: white; }"));
    auto *column = new QVBoxLayout(upper);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *mascot = new QLabel;
    mascot->setObjectName(QStringLiteral("mascot"));
    // The picture is fitted into the square without distortion: one of 320 by 400 would become 128
    // by 160.
    mascot->setPixmap(cachedPngPicture(QStringLiteral(":/assets/images/plumo/plumo9.png"))
                          .scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    column->addSpacing(25);
    column->addWidget(mascot, 0, Qt::AlignHCenter);
    column->addSpacing(25);

    m_name = new QLabel(QStringLiteral("Telvana"));
    m_name->setObjectName(QStringLiteral("productName"));
    m_name->setAlignment(Qt::AlignCenter);
    column->addWidget(m_name);

    m_description = new QLabel;
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignCenter);
    auto *descriptionRow = new QHBoxLayout;
    descriptionRow->setContentsMargins(30, 25, 30, 25);
    descriptionRow->addWidget(m_description);
    column->addLayout(descriptionRow);

    const double large = BuildContextExtension(this).largeFontSize();
    m_terms
        = new HyperlinkButton(aboutTermsOfUseText(), Env::termsOfUse(), QColor::fromRgba(AppColors::primary), large);
    m_terms->setObjectName(QStringLiteral("termsOfUse"));
    column->addWidget(m_terms, 0, Qt::AlignHCenter);

    m_licenses = new QLabel;
    m_licenses->setObjectName(QStringLiteral("licenses"));
    m_licenses->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter() watches for the mouse release.
    m_licenses->installEventFilter(this);
    column->addSpacing(20);
    column->addWidget(m_licenses, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    m_feedback
        = new HyperlinkButton(translate("Leave feedback"), Env::support(), QColor::fromRgba(AppColors::primary), large);
    m_feedback->setObjectName(QStringLiteral("leaveFeedback"));
    column->addWidget(m_feedback, 0, Qt::AlignHCenter);
    // Takes up spare height, so the entries stay together at the top of a tall window.
    column->addStretch(1);
    scroll->setWidget(upper);
    // Only the scroll area stretches; the version and rights lines added after it stay visible
    // while the column scrolls.
    bodyLayout->addWidget(scroll, 1);

    m_version = new VersionLineWidget;
    bodyLayout->addWidget(m_version, 0, Qt::AlignHCenter);
    m_rights = new QLabel(aboutRightsNotice(m_year));
    m_rights->setObjectName(QStringLiteral("rightsNotice"));
    m_rights->setAlignment(Qt::AlignCenter);
    bodyLayout->addWidget(m_rights, 0, Qt::AlignHCenter);

    // The page closes first; the version check follows.
    QPointer<AboutView> self(this);
    // A given onReturn replaces the pop, so one of the two runs at most. The guarded pointer turns
    // null once the page is destroyed, and the pop is then skipped; the version check is requested
    // either way.
    auto back = [self, link = std::move(link), onReturn = std::move(onReturn)] {
        if (onReturn)
            onReturn();
        else if (self)
            if (Navigator *navigator = Navigator::of(self))
                navigator->pop();
        link.requestCheckVersion();
    };
    m_page = new SimplePage(body, QStringLiteral("About"), back, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    // These two labels are created empty and get their text only here.
    retranslateOnLanguageChange(this, [this] {
        m_description->setText(
            translate("Telvana puts your company phone line and your client chats in one small window: "
                      "take and place calls, work through messenger and SMS dialogs, and see who is "
                      "calling before you answer."));
        m_licenses->setText(translate("Licenses"));
        m_licenses->setToolTip(translate("Licenses"));
    });
    applyStyle();
}

// Sizes are worked out from the page's context on each call. The labels must exist by then, so the
// constructor calls this last.
void AboutView::applyStyle()
{
    const BuildContextExtension context(this);
    TextStyle { AppColors::black85(), context.extraLargeFontSize(), 600, 0, QStringLiteral("Open Sans") }.applyTo(
        m_name);
    TextStyle { AppColors::black75(), context.mediumFontSize(), 400, 0, QStringLiteral("Open Sans") }.applyTo(
        m_description);
    m_licenses->setStyleSheet(
        QStringLiteral("color: %1; font-family: 'Open Sans'; font-size: %2px; text-decoration: underline;")
            .arg(rgba(QColor::fromRgba(AppColors::primary)))
            .arg(qMax(1, qRound(context.largeFontSize()))));
    TextStyle { AppColors::black60(), context.smallFontSize(), 400, 0, QStringLiteral("Open Sans") }.applyTo(m_rights);
}

void AboutView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyStyle();
}

bool AboutView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_licenses && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            openLicenses();
            // True consumes the release; other buttons and events go on to the base class.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AboutView::openLicenses()
{
    // The new page is created only once a navigator is found, so without one nothing is allocated
    // and the click has no effect.
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new LicensesView, QString::fromLatin1(LicensesView::routeName));
}

} // namespace telvana
