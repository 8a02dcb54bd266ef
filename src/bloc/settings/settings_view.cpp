/*
 * Builds the settings menu from the entries for the current debug level and turns a tap on a row
 * into a pushed page or an opened support address. A row emits tapped, tap chooses a return
 * handler by the entry's action, and openPage finds the route's builder and pushes the page it
 * makes on the Navigator. The return handler decides what leaving a page does: it pops, and for
 * some pages first requests a cloud save. Many builders hold a pointer to the repository registry,
 * so the registry must outlive them.
 */
#include "bloc/settings/settings_view.h"

#include "app/app_debug.h"
#include "app/app_logs.h"
#include "app/app_permissions_manager.h"
#include "app/env.h"
#include "bloc/about/about_view.h"
#include "bloc/debug/debug_view.h"
#include "bloc/power_dialer_settings/power_dialer_settings_view.h"
#include "bloc/settings/components/version_line_widget.h"
#include "bloc/settings/settings_application/application_settings_view.h"
#include "bloc/settings/settings_call_history/call_history_settings_view.h"
#include "bloc/settings/settings_debug/settings_debug_view.h"
#include "bloc/settings/settings_hotkeys/hotkeys_settings_view.h"
#include "bloc/settings/settings_media/media_settings_view.h"
#include "bloc/settings/settings_notifications_and_sounds/notifications_and_sounds_settings_view.h"
#include "bloc/settings/settings_page.h"
#include "bloc/settings/settings_permission_center/permission_center_settings_view.h"
#include "bloc/settings/settings_vistrel/vistrel_settings_view.h"
#include "bloc/settings/settings_voip/voip_settings_view.h"
#include "repositories/repository_registry.h"
#include "services/localization.h"
#include "ui/context.h"
#include "ui/navigator/navigator.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/svg_picture.h"
#include "ui/retranslate.h"
#include "ui/url_opener.h"
#include "ui/widgets/simple_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

// Draws the row's thin bottom border.
class BorderedRow : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The strip is one pixel high at y = height() - 1, so a row 56 high is filled at y 55. The
    // layout's bottom margin of 14 keeps the icon and title off it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, height() - 1, width(), 1), AppColors::black12());
    }
};

} // namespace

// Below 400 the result is rounded and never less than 16: 320 gives 22.4 and so 22, while 200
// gives 14 and is raised to 16. At 399 the product 27.93 rounds to 28, so the size does not jump
// at the limit.
int settingsMenuIconSize(double windowWidth)
{
    return windowWidth < 400 ? qMax(16, qRound(windowWidth * 0.07)) : 28;
}

// The icon and title start without a parent and get one when they join the inner row's layout.
SettingsMenuRow::SettingsMenuRow(const SettingsMenuEntry &entry, QWidget *parent)
    : QWidget(parent)
    , m_entry(entry)
    , m_icon(new SvgPicture(entry.icon, 24, AppColors::black60(), SvgPicture::Fit::Contain))
    , m_title(new QLabel)
{
    // The route doubles as the object name, with a fixed name for an entry that has no route.
    setObjectName(entry.route.isEmpty() ? QStringLiteral("Support") : entry.route);
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *line = new BorderedRow(this);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(16);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_title->setWordWrap(true);
    row->addWidget(m_title, 1);
    layout->addWidget(line);
    const QString key = QString::fromUtf8(entry.title);
    retranslateOnLanguageChange(this, [this, key] { m_title->setText(translate(key)); });
    applyStyle();
}

QString SettingsMenuRow::shownTitle() const
{
    return m_title->text();
}

// Sizes follow the display width from the context, not the row's own width. Runs once at
// construction and again on each resize.
void SettingsMenuRow::applyStyle()
{
    const BuildContextExtension context(this);
    const int iconSize = settingsMenuIconSize(context.displayWidth());
    // The constructor stores an SvgPicture in m_icon, which is what makes this unchecked cast
    // valid; another widget type there would break it.
    static_cast<SvgPicture *>(m_icon)->setFixedSize(iconSize, iconSize);
    TextStyle { AppColors::black85(), context.largeFontSize(), 400, 0.15, QStringLiteral("Open Sans") }.applyTo(
        m_title);
}

// Qt sends the release to the widget that took the press even if the pointer has left it, so the
// rect check lets the user cancel by dragging off the row.
void SettingsMenuRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void SettingsMenuRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyStyle();
}

// m_listLayout has to be in place before rebuild fills it for the first time. Later debug level
// changes run rebuild again, through a connection that Qt drops when this view is destroyed.
SettingsView::SettingsView(SettingsCoreLink link, SettingsPageBuilders pages, QWidget *parent)
    : QWidget(parent)
    , m_link(std::move(link))
    , m_pages(std::move(pages))
{
    setObjectName(QString::fromLatin1(routeName));
    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 10);
    bodyLayout->setSpacing(8);
    auto *scroll = new QScrollArea;
    // The list follows the viewport's width, and with the horizontal bar off, long titles wrap in
    // their rows.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("settingsMenu"));
    m_list->setAutoFillBackground(true);
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_list->setPalette(palette);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    scroll->setWidget(m_list);
    bodyLayout->addWidget(scroll, 1);

    // The version line sits outside the scroll area, so it stays in view while the menu scrolls.
    m_version = new VersionLineWidget;
    bodyLayout->addWidget(m_version, 0, Qt::AlignHCenter | Qt::AlignBottom);

    m_page = new SimplePage(body, QStringLiteral("Settings"), {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    rebuild();
    connect(&appDebug(), &AppDebug::debugLevelChanged, this, [this] { rebuild(); });
}

// Replaces every row, so pointers got earlier from rows() or row() are invalid after a debug level
// change.
void SettingsView::rebuild()
{
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        // takeAt gives up the item but leaves the widget a child of m_list, so both are deleted,
        // the widget first because it is reached through the item. The closing stretch has no
        // widget, and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    for (const SettingsMenuEntry &entry : settingsMenuEntries(appDebug().debugLevel())) {
        auto *row = new SettingsMenuRow(entry, m_list);
        // The entry is captured by copy, since the list being looped over is gone by the time of a
        // click.
        connect(row, &SettingsMenuRow::tapped, this, [this, entry] { tap(entry); });
        m_listLayout->addWidget(row);
    }
    m_listLayout->addStretch(1);
}

// Reads the rows back from the layout in the order shown; the stretch has no widget, so the cast
// gives null and it is skipped.
QList<SettingsMenuRow *> SettingsView::rows() const
{
    QList<SettingsMenuRow *> rows;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        if (auto *row = qobject_cast<SettingsMenuRow *>(m_listLayout->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

// Matches the untranslated title, so the result does not depend on the language. The first match
// wins, and null means no such row.
SettingsMenuRow *SettingsView::row(const QString &titleKey) const
{
    for (SettingsMenuRow *row : rows()) {
        if (QString::fromUtf8(row->entry().title) == titleKey)
            return row;
    }
    return nullptr;
}

// The save is requested before the pop, and also when no navigator is found; then nothing is
// popped.
void SettingsView::returnButtonHandler()
{
    log.d(this, QStringLiteral("returnButtonHandler"));
    m_link.requestSaveSettingsToCloud(true);
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop();
}

// The page is built only after both the builder and the navigator are found, so a failed lookup
// leaves no ownerless widget behind. An empty std::function counts as a missing page.
void SettingsView::openPage(const QString &route, std::function<void()> onReturn)
{
    const auto builder = m_pages.constFind(route);
    if (builder == m_pages.constEnd() || !*builder) {
        log.w(this, QStringLiteral("openPage: no page for ") + route);
        return;
    }
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        log.w(this, QStringLiteral("openPage: no navigator for ") + route);
        return;
    }
    navigator->push((*builder)(std::move(onReturn)), route);
}

// Passes a return handler that only pops, so leaving the permission centre this way requests no
// cloud save.
void SettingsView::openPermissionCenter()
{
    QPointer<SettingsView> self(this);
    openPage(QString::fromLatin1(PermissionCenterSettingsView::routeName), [self] {
        if (self)
            if (Navigator *navigator = Navigator::of(self))
                navigator->pop();
    });
}

void SettingsView::tap(const SettingsMenuEntry &entry)
{
    // QPointer turns null when the view is deleted, so a return handler kept by a page does
    // nothing if it runs after that.
    QPointer<SettingsView> self(this);
    auto plainPop = [self] {
        if (self)
            if (Navigator *navigator = Navigator::of(self))
                navigator->pop();
    };
    switch (entry.action) {
    case SettingsMenuAction::openPage:
        // Pages with this action go back through returnButtonHandler: a tap pushes the page, and
        // its return handler requests the save and then pops.
        openPage(entry.route, [self] {
            if (self)
                self->returnButtonHandler();
        });
        break;
    // These three actions differ in name only here: each opens its route and pops on return
    // without a save.
    case SettingsMenuAction::openPagePlain:
    case SettingsMenuAction::openAbout:
    case SettingsMenuAction::openDebug:
        openPage(entry.route, plainPop);
        break;
    case SettingsMenuAction::openSupport:
        UrlOpener::launch(this, Env::support());
        break;
    }
}

// Fills the map without creating any page; each builder runs when its route is opened and makes a
// new widget every time. The link is copied into the builders, the registry is not.
SettingsPageBuilders SettingsView::defaultPages(RepositoryRegistry &registry, SettingsCoreLink link)
{
    SettingsPageBuilders pages;
    RepositoryRegistry *repositories = &registry;
    pages.insert(
        QString::fromLatin1(ApplicationSettingsView::routeName), [repositories, link](std::function<void()> onReturn) {
            return new ApplicationSettingsView(repositories->settingsRepository(), link, std::move(onReturn));
        });
    pages.insert(QString::fromLatin1(AboutView::routeName),
        [link](std::function<void()> onReturn) { return new AboutView(link, std::move(onReturn)); });
    pages.insert(QString::fromLatin1(DebugView::routeName), [repositories, link](std::function<void()> onReturn) {
        return new DebugView(DebugRepositories::of(*repositories), link, std::move(onReturn));
    });
    addOptionPages(pages, registry, link);
    return pages;
}

// Inserting under a route already in the map replaces its builder, so a caller's own builder for
// one of these routes must be inserted after this call.
void SettingsView::addOptionPages(SettingsPageBuilders &pages, RepositoryRegistry &registry, SettingsCoreLink link)
{
    RepositoryRegistry *repositories = &registry;
    pages.insert(QString::fromLatin1(VistrelSettingsView::routeName), [repositories](std::function<void()> onReturn) {
        return new VistrelSettingsView(repositories->settingsRepository(), std::move(onReturn));
    });
    pages.insert(
        QString::fromLatin1(CallHistorySettingsView::routeName), [repositories](std::function<void()> onReturn) {
            return new CallHistorySettingsView(repositories->settingsRepository(), std::move(onReturn));
        });
    pages.insert(QString::fromLatin1(HotkeysSettingsView::routeName), [repositories](std::function<void()> onReturn) {
        return new HotkeysSettingsView(repositories->settingsRepository(), std::move(onReturn));
    });
    pages.insert(
        QString::fromLatin1(VoIPSettingsView::routeName), [repositories, link](std::function<void()> onReturn) {
            return new VoIPSettingsView(repositories->settingsRepository(), repositories->userRepository(),
                TurnRefresherControl::of(repositories->authenticationRepository(), repositories->userRepository()),
                link, std::move(onReturn));
        });
    pages.insert(QString::fromLatin1(MediaSettingsView::routeName), [repositories](std::function<void()> onReturn) {
        return new MediaSettingsView(
            repositories->mediaRepository(), repositories->settingsRepository(), std::move(onReturn));
    });
    pages.insert(QString::fromLatin1(SettingsDebugView::routeName),
        [](std::function<void()> onReturn) { return new SettingsDebugView(log, std::move(onReturn)); });
    pages.insert(QString::fromLatin1(NotificationsAndSoundsSettingsView::routeName),
        [repositories, link](std::function<void()> onReturn) {
            return new NotificationsAndSoundsSettingsView(
                repositories->settingsRepository(), link, std::move(onReturn));
        });
    // The permissions manager is fetched when the page opens, not when the map is filled.
    pages.insert(QString::fromLatin1(PermissionCenterSettingsView::routeName), [](std::function<void()> onReturn) {
        return new PermissionCenterSettingsView(appPermissionsManager(), std::move(onReturn));
    });
    pages.insert(
        QString::fromLatin1(PowerDialerSettingsView::routeName), [repositories](std::function<void()> onReturn) {
            // This view is wrapped in a SettingsPage that supplies the title and takes the return
            // handler, so its own title is switched off. The wrapper gets the route as its object
            // name.
            auto *content = new PowerDialerSettingsView(repositories->settingsRepository());
            content->setTitleShown(false);
            auto *page = new SettingsPage(QStringLiteral("Power Dialer settings"), { content }, std::move(onReturn));
            page->setObjectName(QString::fromLatin1(PowerDialerSettingsView::routeName));
            return page;
        });
}

} // namespace telvana
