/*
 * Draws the main page frame: an app bar with avatar and title, the current tab's page, the bottom
 * navigation bar, a side drawer and the picker for absence reasons. State flows in through render
 * and renderLine, and user input flows out as events through the links; a tapped tab, for
 * instance, is shown only when a state with the new index comes back. CorePage keeps the last core
 * state in m_state, from which the drawer and the picker are filled when they open. Drawer and
 * scrim lie outside the layout, so their geometry is set by hand on opening and on resize.
 */
#include "bloc/core/core_page.h"

#include "bloc/core/core_main_rules.h"
#include "services/localization.h"
#include "ui/elements/search.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/plain_widgets.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"
#include "ui/painting/text_style.h"
#include "ui/widgets/elided_label.h"

#include <QAbstractButton>
#include <QColor>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace telvana
{

using namespace styles;

namespace
{

constexpr int appBarHeight = 56;
constexpr int navigationBarHeight = 56;

// Paints a status badge (menu or avatar form) into rect.
void paintBadge(QPainter &p, const QRectF &rect, StatusBadge badge, bool bordered)
{
    // Online leaves the label empty and is drawn as a plain shape; the three other badges carry a
    // short text.
    QColor colour;
    QString label;
    switch (badge) {
    case StatusBadge::online:
        colour = QColor::fromRgba(AppColors::primary);
        break;
    case StatusBadge::dnd:
        colour = QColor::fromRgba(AppColors::cancelRedText);
        label = QStringLiteral("DnD");
        break;
    case StatusBadge::dndOneHour:
        colour = QColor::fromRgba(AppColors::statusOneHour);
        label = QStringLiteral("1h");
        break;
    case StatusBadge::dndAllDay:
        colour = QColor::fromRgba(AppColors::statusOneDay);
        label = QStringLiteral("1d");
        break;
    }
    p.setPen(bordered ? QPen(Qt::white, 1) : Qt::NoPen);
    p.setBrush(colour);
    // The corner radius follows the height: 8 for the 20 px menu form, 6.4 for the 16 px avatar
    // form.
    p.drawRoundedRect(rect, rect.height() / 2.5, rect.height() / 2.5);
    if (!label.isEmpty()) {
        QFont font = p.font();
        // Cut down to whole pixels and never below 6: a height of 20 gives 11, a height of 16
        // gives 8.
        font.setPixelSize(std::max(6, int(rect.height() * 0.55)));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(rect, Qt::AlignCenter, label);
    }
}

// Online is square, while the labelled badges are wider to make room for their text. The avatar
// form is the smaller of the two.
QSizeF badgeSize(StatusBadge badge, bool avatarForm)
{
    if (badge == StatusBadge::online)
        return avatarForm ? QSizeF(16, 16) : QSizeF(20, 20);
    return avatarForm ? QSizeF(26, 16) : QSizeF(32, 20);
}

// A status badge as a widget (menu form).
class StatusBadgeWidget : public QWidget
{
public:
    // The fixed size is the menu form's, and paintEvent fills the whole widget with the badge, so
    // the two always agree.
    StatusBadgeWidget(StatusBadge badge, QWidget *parent)
        : QWidget(parent)
        , m_badge(badge)
    {
        setFixedSize(badgeSize(badge, false).toSize());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBadge(p, QRectF(rect()), m_badge, false);
    }

private:
    StatusBadge m_badge;
};

// One drawer row: a 32 px leading box with the icon, then the label.
QToolButton *menuRow(QWidget *icon, const QString &label, const QColor &colour, bool enabled, QWidget *parent,
    std::function<void()> onTap, const QString &name)
{
    // The button shows no text or icon of its own: both are child widgets in a layout placed on
    // it. That is why the label must be greyed by hand when the row is disabled, and why the
    // accessible name is set separately from the empty text.
    auto *row = new QToolButton(parent);
    row->setObjectName(name);
    row->setAutoRaise(true);
    row->setEnabled(enabled);
    row->setCursor(Qt::PointingHandCursor);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setMinimumHeight(48);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 16, 0);
    auto *box = new QWidget(row);
    box->setFixedWidth(32);
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    // The row takes ownership of the icon here, so callers may pass one without a parent.
    icon->setParent(box);
    boxLayout->addWidget(icon, 0, Qt::AlignCenter);
    layout->addWidget(box);
    layout->addSpacing(16);
    auto *l = colouredLabel(label, getFontSizeMedium(), enabled ? colour : QColor::fromRgba(AppColors::grey), row);
    l->setObjectName(name + QStringLiteral("Label"));
    layout->addWidget(l, 1);
    row->setText(QString());
    row->setAccessibleName(label);
    // The callback is moved into the connection and lives as long as the row. An empty callback
    // makes the tap do nothing.
    QObject::connect(row, &QToolButton::clicked, row, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    return row;
}

} // namespace

// The name of a custom status is shown as it stands; the built-in names are keys for the
// translation.
QString statusLabel(const AppStatus &status)
{
    if (isCustomStatus(status))
        return status.name;
    return translate(status.name);
}

// The avatar of the app bar: presence ring and badge while the line is up,
// an orange progress ring while it is down.
class CoreUserAvatar : public QAbstractButton
{
public:
    explicit CoreUserAvatar(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("userAvatar"));
        setFixedSize(52, 52);
        setCursor(Qt::PointingHandCursor);
    }
    // Only stores the values and asks for a repaint; ring, disc and badge are worked out in
    // paintEvent.
    void set(const AppStatus &status, bool lineUp)
    {
        m_status = status;
        m_lineUp = lineUp;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 40 px box leaves 6 px free on each side of the 52 px widget, room for the badge to
        // stick out.
        const QRectF box(6, 6, 40, 40);
        if (m_lineUp) {
            // This pen stays set for the disc below and so becomes its coloured outline.
            p.setPen(QPen(QColor::fromRgba(m_status.color), 2));
        } else {
            p.setPen(QPen(QColor::fromRgba(AppColors::statusOneHour), 1));
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
            // The arc starts at the top and runs 270 degrees, which leaves the upper right quarter
            // open.
            p.drawArc(box.adjusted(1, 1, -1, -1), 90 * 16, 270 * 16);
            // Without this the disc would be outlined in the arc's colour as well.
            p.setPen(Qt::NoPen);
        }
        p.setBrush(QColor::fromRgba(AppColors::avatarBackground));
        p.drawEllipse(box.adjusted(3, 3, -3, -3));
        m_person.render(&p, box.adjusted(10, 10, -10, -10));
        if (m_lineUp) {
            const StatusBadge badge = statusBadgeOf(m_status);
            const QSizeF size = badgeSize(badge, true);
            // The shift depends on the badge's form: the 16 px online badge spans 36 to 52 across,
            // the 26 px labelled ones 16 to 42.
            const QPointF shift = badge == StatusBadge::online ? QPointF(0, -10) : QPointF(-10, -9);
            const QRectF rect(
                QPointF(box.right() - size.width() + 6, box.bottom() - size.height() + 10) + shift + QPointF(0, 8),
                size);
            paintBadge(p, rect, badge, true);
        }
    }

private:
    AppStatus m_status = OnlineStatus();
    // Starts as down, so the progress ring shows until the line is reported up.
    bool m_lineUp = false;
    QSvgRenderer m_person { QStringLiteral(":/assets/images/icons/person.svg") };
};

// Creates one button per tab with its badge as a child. m_tabs and m_badges are filled in step, so
// the same index finds the button and its badge, and it is also the index handed to onTab.
CoreNavigationBar::CoreNavigationBar(std::function<void(int)> onTab, QWidget *parent)
    : QWidget(parent)
    , m_onTab(std::move(onTab))
{
    setObjectName(QStringLiteral("CoreNavigationBar"));
    fillBackground(this, Qt::white);
    setFixedHeight(navigationBarHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (int index = 0; index < CoreNavigationMenu::tabCount; ++index) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("navTab%1").arg(index));
        button->setAutoRaise(true);
        button->setIconSize(QSize(28, 28));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QToolButton::clicked, this, [this, index] {
            if (m_onTab)
                m_onTab(index);
        });
        auto *badge = new QLabel(button);
        badge->setObjectName(QStringLiteral("navBadge%1").arg(index));
        badge->setAlignment(Qt::AlignCenter);
        // Together with the 9 px corner radius below, this minimum makes a one-digit badge a
        // circle; longer numbers widen it.
        badge->setMinimumSize(18, 18);
        QFont font = badge->font();
        font.setPixelSize(12);
        badge->setFont(font);
        // A style sheet of its own: the application's style would override a palette.
        badge->setStyleSheet(
            QStringLiteral("QLabel { background: %1; color: white; border-radius: 9px; padding: 0 4px; }")
                .arg(QColor::fromRgba(AppColors::errorRed).name()));
        badge->hide();
        // The badge is in no layout, so it must be moved when its button changes size; eventFilter
        // does that.
        button->installEventFilter(this);
        m_badges << badge;
        m_tabs << button;
        row->addWidget(button);
    }
    // Gives the buttons icons and tooltips before the first state arrives, with tab 2 drawn as
    // active.
    render(2, {});
}

void CoreNavigationBar::render(int navigationIndex, const QMap<int, int> &notifyValues)
{
    for (int index = 0; index < m_tabs.size(); ++index) {
        const CoreNavigationItem item = CoreNavigationMenu::getItemByNavigationIndex(index);
        const QString path = index == navigationIndex ? item.activeIcon : item.icon;
        auto icon = m_icons.find(path);
        if (icon == m_icons.end())
            icon = m_icons.insert(path, QIcon(QStringLiteral(":/") + path));
        // Setting an icon is skipped when the button already has it. The comparison works because
        // m_icons keeps one QIcon per path; a newly built one would have a different key each
        // time.
        if (m_tabs[index]->icon().cacheKey() != icon->cacheKey())
            m_tabs[index]->setIcon(*icon);
        m_tabs[index]->setToolTip(item.tooltip);
        m_tabs[index]->setAccessibleName(item.title);
        const int count = CoreNavigationMenu::badgeCount(notifyValues, index);
        QLabel *badge = m_badges[index];
        badge->setText(count > 0 ? QString::number(count) : QString());
        badge->setVisible(count > 0);
        // Comes after setVisible, because placeBadge leaves hidden badges alone.
        if (count > 0)
            placeBadge(index);
    }
    m_index = navigationIndex;
}

// An index outside the list yields a null badge and returns early.
void CoreNavigationBar::placeBadge(int index)
{
    QLabel *badge = m_badges.value(index);
    if (!badge || badge->isHidden())
        return;
    // The size must follow the new text first, since the position below is worked out from it.
    badge->adjustSize();
    // Beside the top right of the icon, kept inside the tab.
    const QRect box = m_tabs[index]->rect();
    // In a 100 by 56 tab an 18 px badge goes to x = min(49 + 4, 100 - 18) = 53 and y = 27 - 14 - 9
    // = 4. In a 60 px tab a 40 px badge is pulled left from 33 to 20, so that its end is not cut
    // off.
    const int x = qMin(box.center().x() + 4, box.width() - badge->width());
    badge->move(qMax(0, x), qMax(0, box.center().y() - 14 - badge->height() / 2));
    badge->raise();
}

bool CoreNavigationBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        // Anything that is not one of the tab buttons gives -1 here and is passed over.
        const int index = m_tabs.indexOf(qobject_cast<QToolButton *>(watched));
        if (index >= 0)
            placeBadge(index);
    }
    return QWidget::eventFilter(watched, event);
}

// Returns an empty string for a hidden badge as well as for an index that has no badge.
QString CoreNavigationBar::badgeText(int index) const
{
    const QLabel *badge = m_badges.value(index);
    return badge && !badge->isHidden() ? badge->text() : QString();
}

// Builds the fixed parts with search field and empty text hidden; rows appear with the first
// render. The timer is kept to be attached to whichever reason is picked.
CoreCustomStatusesModal::CoreCustomStatusesModal(std::optional<DndTimerValue> timer,
    std::function<void(const CoreEvent &)> sendCore, std::function<void()> close, QWidget *parent)
    : QWidget(parent)
    , m_timer(timer)
    , m_sendCore(std::move(sendCore))
    , m_close(std::move(close))
{
    setObjectName(QStringLiteral("customStatusesModal"));
    fillBackground(this, Qt::white);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    auto *header = new QHBoxLayout;
    auto *title = colouredLabel(translate("Select reason for absence"), getFontSizeExtraLarge(), Qt::black, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    header->addWidget(title, 1);
    auto *closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("customStatusesClose"));
    closeButton->setIcon(QIcon(QStringLiteral(":/assets/images/icons/close.svg")));
    closeButton->setAutoRaise(true);
    connect(closeButton, &QToolButton::clicked, this, [this] {
        if (m_close)
            m_close();
    });
    header->addWidget(closeButton);
    column->addLayout(header);
    column->addSpacing(8);
    // Typing does not filter anything here. The query goes to the core as an event, and the
    // narrowed list comes back through render.
    auto *search = new Search(
        [this](const QString &query) {
            if (m_sendCore)
                m_sendCore(CoreFilterCustomStatusesEvent { query });
        },
        true, {}, this);
    search->setObjectName(QStringLiteral("customStatusesSearch"));
    search->hide();
    m_search = search;
    column->addWidget(search);
    m_empty = colouredLabel(translate("No custom statuses available"), getFontSizeExtraLarge(),
        QColor::fromRgba(AppColors::grey), this, QStringLiteral("customStatusesEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(32, 32, 32, 32);
    m_empty->hide();
    column->addWidget(m_empty);
    auto *rowsHost = new QWidget(this);
    m_rows = new QVBoxLayout(rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(rowsHost);
    column->addSpacing(8);
    column->addStretch();
}

// Throws away all rows and builds them anew from the state. A list that is not loaded is treated
// like an empty one.
void CoreCustomStatusesModal::render(const CoreState &state)
{
    const QList<CustomStatus> full = state.customStatuses.value_or(QList<CustomStatus> {});
    // Rows are deleted later rather than at once, since a row's click handler sends an event and
    // may still be running if that leads to a render. The layout item is not the widget and is
    // freed straight away.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    m_rowCount = 0;
    // Judged by the full list, not the filtered one: a search without matches shows no rows, but
    // not the "No custom statuses available" text either.
    m_empty->setVisible(full.isEmpty());
    m_search->setVisible(!full.isEmpty() && pickerHasSearch(state));
    if (full.isEmpty())
        return;
    for (const CustomStatus &status : pickerShownStatuses(state)) {
        // The copy carries the timer of the drawer row that opened the picker, so the tap sends
        // reason and duration together.
        const CustomStatus copy = status.copyWith(m_timer);
        auto *row = menuRow(
            AppIcons::kitIcon(QStringLiteral("notifications_off"), 20, QColor(Qt::black)), status.name,
            QColor::fromRgba(AppColors::menuText), true, m_rows->parentWidget(),
            [this, copy] {
                if (m_sendCore)
                    m_sendCore(UserSetAppStatusCoreEvent { copy });
                if (m_close)
                    m_close();
            },
            QStringLiteral("customStatusRow"));
        m_rows->addWidget(row);
        ++m_rowCount;
    }
}

// Asks for the explicit hidden flag, so the answer is right even while the modal itself is not on
// screen.
bool CoreCustomStatusesModal::hasSearch() const
{
    return !m_search->isHidden();
}

int CoreCustomStatusesModal::rowCount() const
{
    return m_rowCount;
}

CorePage::CorePage(CorePageLinks links, QWidget *parent)
    : QWidget(parent)
    , m_links(std::move(links))
{
    setObjectName(QStringLiteral("CorePage"));
    fillBackground(this, Qt::white);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *appBar = new QWidget(this);
    appBar->setObjectName(QStringLiteral("coreAppBar"));
    appBar->setFixedHeight(appBarHeight);
    fillBackground(appBar, Qt::white);
    auto *barRow = new QHBoxLayout(appBar);
    barRow->setContentsMargins(4, 0, 8, 0);
    m_avatar = new CoreUserAvatar(appBar);
    // Asks for fresh statuses and opens the drawer from the state at hand. When the answer
    // arrives, render rebuilds the open drawer.
    connect(m_avatar, &QAbstractButton::clicked, this, [this] {
        if (m_links.sendCore)
            m_links.sendCore(CoreGetStatusesEvent {});
        openDrawer();
    });
    barRow->addWidget(m_avatar);
    // The tab's title in the face and colour of every page title.
    m_title = new ElidedLabel(QString(), appBar);
    m_title->setObjectName(QStringLiteral("coreTitle"));
    TextStyle { AppColors::black75(), 20, 400, 0, QStringLiteral("Open Sans") }.applyTo(m_title);
    barRow->addWidget(m_title, 1);
    m_createContactButton = new QToolButton(appBar);
    m_createContactButton->setObjectName(QStringLiteral("createContact"));
    m_createContactButton->setAutoRaise(true);
    // The icon is drawn once into the button's picture; the drawing widget goes.
    const std::unique_ptr<SvgPicture> addIcon(
        AppIcons::kitIcon(QStringLiteral("person_add"), 24, QColor::fromRgba(AppColors::primary)));
    m_createContactButton->setIcon(QIcon(addIcon->grab()));
    m_createContactButton->setToolTip(translate("Create new contact"));
    m_createContactButton->hide();
    connect(m_createContactButton, &QToolButton::clicked, this, [this] {
        if (m_links.createContact)
            m_links.createContact();
    });
    barRow->addWidget(m_createContactButton);
    column->addWidget(appBar);

    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    column->addLayout(m_body, 1);

    // A tap only sends the event; the bar and the page switch when render receives the new index.
    m_bar = new CoreNavigationBar(
        [this](int index) {
            if (m_links.sendCore)
                m_links.sendCore(NavigatePageCoreEvent { index });
        },
        this);
    column->addWidget(m_bar);

    m_scrim = new QWidget(this);
    m_scrim->setObjectName(QStringLiteral("drawerScrim"));
    fillBackground(m_scrim, QColor(0, 0, 0, 80));
    m_scrim->hide();
    // A press on the scrim and Escape in the drawer are both handled in this page's eventFilter.
    m_scrim->installEventFilter(this);
    m_drawer = new QWidget(this);
    m_drawer->setObjectName(QStringLiteral("coreDrawer"));
    // An opaque panel: its own white background, whatever style sheet lies above it.
    m_drawer->setAttribute(Qt::WA_StyledBackground, true);
    m_drawer->setStyleSheet(QStringLiteral("#coreDrawer { background: white; }"));
    fillBackground(m_drawer, Qt::white);
    m_drawer->setFocusPolicy(Qt::StrongFocus);
    m_drawer->installEventFilter(this);
    m_drawer->hide();

    // Puts a page in place before the first render. It needs m_links and m_body, so it comes after
    // both are set up.
    showTab(m_state.navigationIndex);
}

// Places the hosts above the tab's page in the order given. The position advances only for hosts
// that exist: without notifications, the call bars go to position 1, right below the dialer panel.
void CorePage::setBodyHosts(QWidget *powerDialerPanel, QWidget *notifications, QWidget *callBars)
{
    int at = 0;
    for (QWidget *host : { powerDialerPanel, notifications, callBars }) {
        if (!host)
            continue;
        host->setParent(this);
        m_body->insertWidget(at++, host);
    }
}

void CorePage::render(const CoreState &state)
{
    const bool drawerWasOpen = isDrawerOpen();
    // Stored before anything else is updated, because rebuildDrawer reads m_state instead of
    // taking the state as a parameter.
    m_state = state;
    m_rendered = true;
    m_title->setText(CoreNavigationMenu::getItemByNavigationIndex(state.navigationIndex).title);
    m_avatar->set(state.appStatus, m_lineUp);
    m_bar->render(state.navigationIndex, state.navigationMenuNotifyValues);
    // The page is replaced only when the index changes; doing it for each state would destroy the
    // page the user is working in.
    if (state.navigationIndex != m_pageIndex)
        showTab(state.navigationIndex);
    // Two conditions meet here: tab 4 is showing and the feature was reported available.
    // setCreateContactAvailable applies the same pair from the other side.
    m_createContactButton->setVisible(state.navigationIndex == 4 && m_createContact);
    // A closed drawer is left as it is, since openDrawer rebuilds it anyway.
    if (drawerWasOpen)
        rebuildDrawer();
    if (m_picker)
        m_picker->render(state);
}

// The line counts as up according to registration and transport status together. The avatar is
// given the last known app status again, as set takes both values at once.
void CorePage::renderLine(const VoIPState &state)
{
    m_lineUp = isSipLineUp(state.kamailioRegistrationStatus, state.kamailioTransportStatus);
    m_avatar->set(m_state.appStatus, m_lineUp);
}

void CorePage::setCreateContactAvailable(bool available)
{
    m_createContact = available;
    m_createContactButton->setVisible(m_state.navigationIndex == 4 && available);
}

QString CorePage::title() const
{
    return m_title->text();
}

// Swaps the page below the hosts. The old one is taken out of the layout first, so that the new
// one gets the whole space.
void CorePage::showTab(int index)
{
    if (m_page) {
        m_body->removeWidget(m_page);
        // Out of sight at once: it is deleted only when the event loop comes round.
        m_page->hide();
        m_page->deleteLater();
        m_page = nullptr;
    }
    m_pageIndex = index;
    // With no factory, or one that returns null, a blank widget stands in, so m_page is never null
    // after this method.
    m_page = m_links.pageFor ? m_links.pageFor(index) : nullptr;
    if (!m_page)
        m_page = new QWidget;
    m_page->setParent(this);
    m_body->addWidget(m_page, 1);
}

// Reads the explicit hidden flag, so an open drawer counts as open even while the window is not
// shown.
bool CorePage::isDrawerOpen() const
{
    return !m_drawer->isHidden();
}

void CorePage::openDrawer()
{
    // Done at each opening, because states that arrived while the drawer was closed did not update
    // it.
    rebuildDrawer();
    m_scrim->setGeometry(rect());
    m_scrim->show();
    // The order of the two raise calls matters: the scrim goes over the page, then the drawer over
    // the scrim.
    m_scrim->raise();
    // A 350 px page gives a 280 px drawer; from 400 px up it is 304. resizeEvent uses the same
    // rule, so the two must be changed together.
    const int width = this->width() < 400 ? int(this->width() * 0.8) : std::min(304, this->width());
    m_drawer->setGeometry(0, 0, width, height());
    m_drawer->show();
    m_drawer->raise();
    // The drawer takes the keyboard, so that Escape reaches it.
    m_drawer->setFocus(Qt::PopupFocusReason);
}

bool CorePage::eventFilter(QObject *watched, QEvent *event)
{
    // The press is consumed, so a click beside the drawer closes it without reaching the page
    // underneath.
    if (watched == m_scrim && event->type() == QEvent::MouseButtonPress && isDrawerOpen()) {
        closeDrawer();
        return true;
    }
    // Escape counts for the drawer itself and for widgets inside it. The event's type is tested
    // before the cast to QKeyEvent, which is valid for key events only.
    if (event->type() == QEvent::KeyPress && isDrawerOpen()
        && (watched == m_drawer || (watched->isWidgetType() && m_drawer->isAncestorOf(static_cast<QWidget *>(watched))))
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        closeDrawer();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Only hides the two; the rows stay alive, which lets a row's own handler call this.
void CorePage::closeDrawer()
{
    m_drawer->hide();
    m_scrim->hide();
}

// The layout does not manage scrim and drawer, so an open drawer has to be fitted to the new size
// here. A closed one gets its geometry on opening.
void CorePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isDrawerOpen()) {
        m_scrim->setGeometry(rect());
        const int width = this->width() < 400 ? int(this->width() * 0.8) : std::min(304, this->width());
        m_drawer->setGeometry(0, 0, width, height());
    }
}

void CorePage::rebuildDrawer()
{
    // Deferred deletion is needed because tapStatus sends its event from inside a row's click
    // handler; if that leads to a render, the row being clicked is among those replaced here.
    for (QObject *child : m_drawer->children())
        if (auto *w = qobject_cast<QWidget *>(child))
            w->deleteLater();
    // A widget holds one layout at a time, and Qt refuses a second, so the old one must be gone
    // before the new one is created. On the first run there is none, and deleting null is
    // harmless.
    delete m_drawer->layout();
    auto *column = new QVBoxLayout(m_drawer);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(0);

    const AppStatus status = m_state.appStatus;
    auto *profile = new QWidget(m_drawer);
    profile->setObjectName(QStringLiteral("profileItem"));
    auto *profileRow = new QHBoxLayout(profile);
    profileRow->setContentsMargins(16, 8, 16, 8);
    auto *avatar = new CoreUserAvatar(profile);
    // Passes true whatever the line is doing, so the drawer shows the status ring and badge even
    // while the app bar shows the progress ring.
    avatar->set(status, true);
    avatar->setEnabled(false);
    profileRow->addWidget(avatar);
    auto *names = new QVBoxLayout;
    auto *user = colouredLabel(m_state.username, getFontSizeLarge(), Qt::black, profile, QStringLiteral("profileName"));
    // Lets the label shrink below the width of its text, so a long user name does not force the
    // row wider than the drawer.
    user->setMinimumWidth(1);
    names->addWidget(user);
    names->addWidget(colouredLabel(statusLabel(status), getFontSizeMedium(), QColor::fromRgba(status.color), profile,
        QStringLiteral("profileStatus")));
    profileRow->addLayout(names, 1);
    column->addWidget(profile);

    auto *strip = new QFrame(m_drawer);
    // The strip takes its name and colour from whether the custom statuses are loaded: a divider
    // once they are, a primary-coloured progress strip before.
    strip->setObjectName(m_state.customStatuses ? QStringLiteral("drawerDivider") : QStringLiteral("drawerProgress"));
    strip->setFixedHeight(4);
    fillBackground(strip, m_state.customStatuses ? AppColors::black12() : QColor::fromRgba(AppColors::primary));
    column->addWidget(strip);

    const bool known = m_state.customStatuses.has_value();
    // An active custom status gets a row of its own at the top. It is already set, so tapping it
    // just closes the drawer.
    if (isCustomStatus(status)) {
        column->addWidget(menuRow(
            AppIcons::kitIcon(QStringLiteral("notifications_off"), 20, QColor::fromRgba(AppColors::cancelRedText)),
            status.name, QColor::fromRgba(AppColors::menuText), true, m_drawer, [this] { closeDrawer(); },
            QStringLiteral("drawerCustom")));
    }
    const QList<AppStatus> items = { OnlineStatus(), Dnd1hStatus(), Dnd1dStatus(), DndStatus() };
    for (const AppStatus &item : items) {
        // Do Not Disturb rows stay disabled until the custom statuses are known, because tapStatus
        // needs the list to choose between setting the status and opening the picker. Online does
        // not depend on it.
        const bool dnd = isDndStatus(item);
        auto *badge = new StatusBadgeWidget(statusBadgeOf(item), nullptr);
        column->addWidget(menuRow(
            badge, translate(item.name), QColor::fromRgba(AppColors::menuText), !dnd || known, m_drawer,
            [this, item] { tapStatus(item); }, QStringLiteral("drawerStatus%1").arg(item.id)));
    }
    auto *divider = new QFrame(m_drawer);
    divider->setFixedHeight(4);
    column->addWidget(divider);
    column->addWidget(menuRow(
        AppIcons::kitIcon(QStringLiteral("settings"), 20, QColor::fromRgba(AppColors::menuText)), translate("Settings"),
        QColor::fromRgba(AppColors::menuText), true, m_drawer, [this] { tapSettings(); },
        QStringLiteral("drawerSettings")));
    column->addWidget(menuRow(
        AppIcons::kitIcon(QStringLiteral("logout"), 20, QColor::fromRgba(AppColors::cancelRedText)),
        translate("Logout"), QColor::fromRgba(AppColors::cancelRedText), true, m_drawer, [this] { tapLogout(); },
        QStringLiteral("drawerLogout")));
    column->addStretch();
}

// Online is sent at once. A Do Not Disturb status is sent directly only when the loaded list of
// reasons is empty; otherwise the picker opens and sends the chosen reason instead.
void CorePage::tapStatus(const AppStatus &status)
{
    if (!isDndStatus(status)) {
        if (m_links.sendCore)
            m_links.sendCore(UserSetAppStatusCoreEvent { status });
        closeDrawer();
        return;
    }
    if (!m_state.customStatuses)
        return; // not loaded yet: the row is disabled
    if (!m_state.customStatuses->isEmpty()) {
        closeDrawer();
        // Hands on the duration of the tapped row, which the picker then attaches to each reason
        // it offers.
        openPicker(status.dndTimerValue);
        return;
    }
    if (m_links.sendCore)
        m_links.sendCore(UserSetAppStatusCoreEvent { status });
    closeDrawer();
}

// The drawer is closed first, so it does not lie open behind the settings.
void CorePage::tapSettings()
{
    closeDrawer();
    if (m_links.openSettings)
        m_links.openSettings();
}

void CorePage::tapLogout()
{
    if (m_links.logout)
        m_links.logout();
    closeDrawer();
}

// The picker starts without a close handler, because the handler needs a guarded pointer to the
// picker itself and can only be set once that exists.
void CorePage::openPicker(std::optional<DndTimerValue> timer)
{
    auto *picker = new CoreCustomStatusesModal(timer, m_links.sendCore, {});
    QPointer<CoreCustomStatusesModal> guard(picker);
    const auto closeSheet = m_links.closeSheet;
    // Captures the guard and a copy of the link rather than the page. Without a closeSheet link
    // the picker deletes itself, and once it is gone the handler does nothing.
    picker->setCloseHandler([guard, closeSheet] {
        if (!guard)
            return;
        if (closeSheet)
            closeSheet(guard);
        else
            guard->deleteLater();
    });
    // Filled before it is shown, so it opens with its rows in place. From then on m_picker lets
    // render pass later states on, which is how search results reach it.
    picker->render(m_state);
    m_picker = picker;
    if (m_links.showSheet)
        m_links.showSheet(picker);
}

} // namespace telvana
