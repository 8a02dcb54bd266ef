/*
 * Shows the packages as a scrolling column of cards and opens a read-only text page for the one
 * tapped. LicensesView takes the packages it is given, or the build's own list, and makes a card
 * for each. A card turns a left click into its tapped signal, which the view connects to open, and
 * open pushes a LicenceDetailPage on the navigator. Text sizes depend on the window, so cards
 * style themselves again when they are resized.
 */
#include "bloc/license/licenses_view.h"

#include "ui/context.h"
#include "ui/navigator/navigator.h"
#include "ui/painting/app_colors.h"
#include "ui/widgets/simple_page.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace telvana
{

double licenseTitleFontSize(double windowWidth)
{
    // The two branches meet at the limit, as 450 * 0.04 is 18, so the size does not jump there. A
    // width of 400 gives 16.
    return windowWidth >= 450 ? 18.0 : windowWidth * 0.04;
}

LicenseCardWidget::LicenseCardWidget(const Package &package, QWidget *parent)
    : QWidget(parent)
    , m_package(package)
    , m_title(new QLabel(packageTitle(package.name)))
    , m_description(new QLabel(package.description))
{
    setObjectName(QStringLiteral("licenseCard"));
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(4);
    m_title->setWordWrap(true);
    m_description->setWordWrap(true);
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    // Sets fonts and colours once before the first resize event arrives.
    applyStyle();
}

QString LicenseCardWidget::shownTitle() const
{
    return m_title->text();
}

void LicenseCardWidget::applyStyle()
{
    // Sizes come from the display width seen through this widget, not from the card's own width,
    // so the result is right only for the moment of the call and has to be refreshed.
    const BuildContextExtension context(this);
    TextStyle { AppColors::black85(), licenseTitleFontSize(context.displayWidth()), 400, 0,
        QStringLiteral("Open Sans") }
        .applyTo(m_title);
    TextStyle { AppColors::black60(), context.mediumFontSize(), 400, 0, QStringLiteral("Open Sans") }.applyTo(
        m_description);
}

void LicenseCardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the centre of the one-pixel outline inside the widget. Without it
    // half of the line would fall outside the rectangle and be clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(path, QColor::fromRgba(AppColors::white));
    painter.setPen(AppColors::black12());
    painter.drawPath(path);
}

void LicenseCardWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed even when the pointer has left it. The
    // position test lets the user cancel a tap by dragging off the card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void LicenseCardWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A change of window width normally reaches the card as a resize, which makes this the place
    // to recompute the title size.
    applyStyle();
}

LicenceDetailPage::LicenceDetailPage(const QString &title, const QString &licence, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LicenceDetailPage"));
    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(8, 8, 8, 8);
    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("licenceText"));
    m_text->setReadOnly(true);
    m_text->setPlainText(licence);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: white; border: 1px solid rgba(0,0,0,31); border-radius: 8px; padding: 5px; }"));
    QFont font(QStringLiteral("Open Sans"));
    // A pixel size must be above zero, hence the lower bound of 1 after rounding.
    font.setPixelSize(qMax(1, qRound(BuildContextExtension(this).mediumFontSize())));
    m_text->setFont(font);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Text, QColor::fromRgba(AppColors::darkText));
    m_text->setPalette(palette);
    bodyLayout->addWidget(m_text);
    m_page = new SimplePage(body, title, {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
}

QString LicenceDetailPage::shownTitle() const
{
    return m_page->shownTitle();
}

QString LicenceDetailPage::shownText() const
{
    return m_text->toPlainText();
}

LicensesView::LicensesView(QList<Package> packages, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QString::fromLatin1(routeName));
    // An empty list cannot be told from an omitted one: both take the build's packages.
    if (packages.isEmpty())
        packages = ossLicenses();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("licenseList"));
    list->setStyleSheet(QStringLiteral("#licenseList { background: white; }"));
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(8, 8, 8, 8);
    listLayout->setSpacing(8);
    for (const Package &package : packages) {
        auto *card = new LicenseCardWidget(package, list);
        // The package is captured by value because the loop variable and the list are gone when
        // the tap comes. Passing this as the context ends the connection with the view.
        connect(card, &LicenseCardWidget::tapped, this, [this, package] { open(package); });
        listLayout->addWidget(card);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading its cards.
    listLayout->addStretch(1);
    scroll->setWidget(list);
    auto *page = new SimplePage(scroll, QStringLiteral("Licenses"), {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

QList<LicenseCardWidget *> LicensesView::cards() const
{
    // Searches the whole widget tree below the view, since the cards sit inside the scroll area
    // and are not direct children.
    return findChildren<LicenseCardWidget *>();
}

void LicensesView::open(const Package &package)
{
    // Does nothing when the view is not under a navigator. A package without a licence text still
    // opens, with an empty page.
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new LicenceDetailPage(packageTitle(package.name), package.license.value_or(QString())));
}

} // namespace telvana
