/*
 * Keeps a stack of routes, each with a container widget that covers the navigator's area and a
 * content widget inside it. Routes enter through addRoute(). To close one, a method takes its
 * entry off the stack, hands it to destroyRoute(), then calls updateVisibility() and emits
 * routesChanged(), which the constructor ties to layoutRoutes(). That method places containers,
 * page banner and snack-bar host by hand, as no Qt layout manages them. An event filter on the
 * application turns back gestures into goBack().
 */
#include "ui/navigator/navigator.h"

#include "app/app_logs.h"
#include "ui/navigator/modal_barrier.h"
#include "ui/notifications/snack_bar_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace telvana
{

namespace
{
// A page route's frame: the page fills it.
QWidget *pageFrame(QWidget *page, QWidget *parent)
{
    // The layout makes the page a child of the frame, so deleting the frame deletes the page with
    // it.
    auto *frame = new QWidget(parent);
    frame->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    return frame;
}

// Dynamic property names: the marks sit on the widgets themselves and vanish with them, so the
// navigator keeps no list to clean up.
const char *const kBackArrowProperty = "telvanaBackArrow";
const char *const kSnackBarClearanceProperty = "telvanaSnackBarClearance";
} // namespace

Navigator::Navigator(QWidget *parent)
    : QWidget(parent)
{
    // Created before any route exists, because addRoute() and layoutRoutes() use it without a null
    // check.
    m_snackBars = new SnackBarHost(this);
    m_snackBars->raise();
    connect(m_snackBars, &SnackBarHost::changed, this, &Navigator::layoutRoutes);

    // The ways back from a pushed page (Escape, Alt+Left, the back key and the
    // mouse's back button) are heard before the widget they go to: see eventFilter().
    connect(this, &Navigator::routesChanged, this, &Navigator::layoutRoutes);
    // A filter on the application also sees the events of other windows, which is why
    // eventFilter() compares windows.
    qApp->installEventFilter(this);
}

Navigator::~Navigator()
{
    qApp->removeEventFilter(this);
    // A page relies on those below it (the call screen on the main page's state
    // objects, which close when the main page goes): the newest goes first, and
    // all of them while the navigator is still whole.
    std::vector<Route> routes;
    // Swapped out first, so code that runs while a page is deleted finds an empty stack instead of
    // half-deleted routes.
    routes.swap(m_routes);
    for (auto it = routes.rbegin(); it != routes.rend(); ++it)
        delete it->container.data();
}

Navigator *Navigator::of(const QWidget *context)
{
    // The walk starts at the widget itself, so a navigator passed in is its own answer.
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return navigator;
    }
    // Reached by widgets beside the navigator rather than inside it; findChild() searches the
    // whole window below its top widget.
    if (context && context->window())
        return context->window()->findChild<Navigator *>();
    return nullptr;
}

void Navigator::registerRoute(const QString &name, PageBuilder builder)
{
    m_builders.insert(name, std::move(builder));
}

bool Navigator::pushNamed(const QString &name)
{
    const auto it = m_builders.constFind(name);
    if (it == m_builders.cend()) {
        log.w(this, QStringLiteral("pushNamed: unknown route ") + name);
        return false;
    }
    // The builder runs before this method touches the stack, so a null page leaves the routes as
    // they were.
    QWidget *page = (*it)();
    if (!page) {
        log.e(this, QStringLiteral("pushNamed: the route built no page ") + name);
        return false;
    }
    push(page, name);
    return true;
}

void Navigator::push(QWidget *page, const QString &name)
{
    addRoute(Route { name, RouteKind::Page, pageFrame(page, this), page });
}

bool Navigator::pushReplacementNamed(const QString &name)
{
    // Checked before the top is taken off, so an unknown name does not cost the current page;
    // pushNamed() then logs it and returns false.
    if (!m_builders.contains(name))
        return pushNamed(name);
    if (m_routes.empty())
        return pushNamed(name);
    // A copy, because pop_back() destroys the entry that destroyRoute() still needs.
    const Route old = m_routes.back();
    m_routes.pop_back();
    destroyRoute(old);
    return pushNamed(name);
}

bool Navigator::replaceStack(const QString &name)
{
    if (!m_builders.contains(name)) {
        log.w(this, QStringLiteral("replaceStack: unknown route ") + name);
        return false;
    }
    // The old routes leave the stack before the push, so the new page gets index 0 and is laid out
    // as the first page, without a banner. With A, B and C open, the stack is just the new page
    // while those three are destroyed.
    std::vector<Route> old;
    old.swap(m_routes);
    pushNamed(name);
    for (const Route &route : old)
        destroyRoute(route);
    // addRoute() has already emitted routesChanged() once, so listeners hear it twice for a
    // successful replacement.
    updateVisibility();
    Q_EMIT routesChanged();
    return true;
}

bool Navigator::pop()
{
    if (!canPop())
        return false;
    const Route route = m_routes.back();
    m_routes.pop_back();
    destroyRoute(route);
    // The stack is already shorter here, so listeners that ask for the current route get the one
    // that was uncovered.
    updateVisibility();
    Q_EMIT routesChanged();
    return true;
}

void Navigator::setSnackBarClearance(QWidget *page, int pixels)
{
    // An unset property reads as 0, so a clearance of 0 on an unmarked page changes nothing.
    if (!page || page->property(kSnackBarClearanceProperty).toInt() == pixels)
        return;
    // Stored on the page, since layoutRoutes() reads the value of the current page: a covered page
    // keeps its own clearance for when it is in front again.
    page->setProperty(kSnackBarClearanceProperty, pixels);
    if (Navigator *navigator = Navigator::of(page))
        navigator->layoutRoutes();
}

void Navigator::markBackArrow(QAbstractButton *button)
{
    if (button)
        button->setProperty(kBackArrowProperty, true);
}

bool Navigator::goBack()
{
    if (!canPop() || currentRouteKind() != RouteKind::Page)
        return false;
    QWidget *page = currentPage();
    if (page) {
        // The arrow the page shows, the innermost one first (a frame's sub-page).
        const QList<QAbstractButton *> buttons = page->findChildren<QAbstractButton *>();
        // findChildren() lists a parent before its descendants, so walking backwards meets the
        // deeper buttons first.
        for (auto it = buttons.crbegin(); it != buttons.crend(); ++it) {
            QAbstractButton *button = *it;
            // isVisibleTo() asks whether the button would show if the page did, which skips arrows
            // inside hidden sub-pages.
            if (button->property(kBackArrowProperty).toBool() && button->isVisibleTo(page) && button->isEnabled()) {
                log.d(this, QStringLiteral("goBack: the page's back arrow"));
                button->click();
                return true;
            }
        }
    }
    log.d(this, QStringLiteral("goBack: pop"));
    return pop();
}

int Navigator::topPageIndex() const
{
    // The index is signed so that the loop can end below 0. For page, page, dialog the result is
    // 1.
    for (int i = int(m_routes.size()) - 1; i >= 0; --i) {
        if (m_routes[size_t(i)].kind == RouteKind::Page)
            return i;
    }
    return -1;
}

void Navigator::setPageBanner(QWidget *banner, const QStringList &exceptRoutes)
{
    // Passing the same banner again keeps it and just updates the excepted routes.
    if (m_banner && m_banner != banner)
        m_banner->deleteLater();
    m_banner = banner;
    m_bannerExceptRoutes = exceptRoutes;
    if (banner) {
        banner->setParent(this);
        banner->hide();
    }
    layoutRoutes();
}

bool Navigator::isPageBannerShown() const
{
    const int top = topPageIndex();
    // "top > 0" rules out both the first page and -1 for no page. A dialog over a pushed page does
    // not hide the banner, as topPageIndex() looks past it.
    return m_banner && top > 0 && !m_bannerExceptRoutes.contains(m_routes[size_t(top)].name);
}

bool Navigator::isBackGesture(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        return static_cast<QMouseEvent *>(event)->button() == Qt::BackButton;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // A held key would otherwise close page after page.
    if (key->isAutoRepeat())
        return false;
    // Keypad keys carry an extra modifier; masking it lets Alt with the keypad's Left count too.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
        || (key->key() == Qt::Key_Left && modifiers == Qt::AltModifier) || key->key() == Qt::Key_Back;
}

bool Navigator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && watched == m_banner) {
        // Queued because the filter runs before the banner has handled the request itself; the
        // banner is measured after that.
        QMetaObject::invokeMethod(this, &Navigator::layoutRoutes, Qt::QueuedConnection);
        return QWidget::eventFilter(watched, event);
    }
    // Only while a page over the first one is in front: the main page's own
    // Escape (its drawer) and a dialog's keys stay theirs.
    if (watched->isWidgetType() && isBackGesture(event) && canPop() && currentRouteKind() == RouteKind::Page
        && static_cast<QWidget *>(watched)->window() == window()) {
        // The event is swallowed whatever goBack() returns, so the focused widget does not act on
        // the same key or click.
        goBack();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool Navigator::removeRoute(const QString &name)
{
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (it->name == name) {
            const Route route = *it;
            // A reverse iterator points one before its base(), so the base of the next one is this
            // same entry: for index 1, it.base() is index 2 and std::next(it).base() is index 1.
            // The erase invalidates the iterator, hence the copy above. Unlike pop(), this can
            // remove the last route.
            m_routes.erase(std::next(it).base());
            destroyRoute(route);
            updateVisibility();
            Q_EMIT routesChanged();
            return true;
        }
    }
    return false;
}

void Navigator::showDialog(QWidget *dialog, bool barrierDismissible)
{
    addModalRoute(dialog, RouteKind::Dialog, barrierDismissible);
}

void Navigator::showBottomSheet(QWidget *sheet, bool barrierDismissible)
{
    addModalRoute(sheet, RouteKind::BottomSheet, barrierDismissible);
}

void Navigator::addModalRoute(QWidget *content, RouteKind kind, bool barrierDismissible)
{
    std::function<void()> dismiss;
    if (barrierDismissible) {
        // Guarded because the barrier holds this callback and the content may be deleted before it
        // is called.
        QPointer<QWidget> guarded(content);
        dismiss = [this, guarded] {
            if (guarded)
                closeRouteOf(guarded);
        };
    }
    auto *barrier = new ModalBarrier(content, kind == RouteKind::BottomSheet, dismiss, this);
    // The empty name shows up as an empty string in routeNames().
    addRoute(Route { QString(), kind, barrier, content });
    barrier->setFocus();
}

bool Navigator::closeRouteOf(const QWidget *content)
{
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (it->kind == RouteKind::Page || !it->content)
            continue;
        // isAncestorOf() is false for the widget itself, so equality is tested separately. A
        // button inside a dialog can thus pass itself to close that dialog.
        if (it->content == content || it->content->isAncestorOf(content)) {
            const Route route = *it;
            m_routes.erase(std::next(it).base());
            destroyRoute(route);
            updateVisibility();
            Q_EMIT routesChanged();
            return true;
        }
    }
    return false;
}

QStringList Navigator::routeNames() const
{
    QStringList names;
    for (const Route &route : m_routes)
        names << route.name;
    return names;
}

QString Navigator::currentRouteName() const
{
    return m_routes.empty() ? QString() : m_routes.back().name;
}

Navigator::RouteKind Navigator::currentRouteKind() const
{
    // An empty stack also reports Page, so callers that need a real route check canPop() first, as
    // goBack() does.
    return m_routes.empty() ? RouteKind::Page : m_routes.back().kind;
}

QWidget *Navigator::currentPage() const
{
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (it->kind == RouteKind::Page)
            return it->content;
    }
    return nullptr;
}

void Navigator::addRoute(Route route)
{
    // On the stack before it is shown, so code that runs during show() already finds the route.
    m_routes.push_back(route);
    route.container->setGeometry(rect());
    route.container->show();
    m_snackBars->raise();
    updateVisibility();
    layoutRoutes();
    Q_EMIT routesChanged();
}

void Navigator::destroyRoute(const Route &route)
{
    // The stack is not touched here: callers have taken the entry out already. The pointer is null
    // if the container was deleted elsewhere.
    if (route.container) {
        route.container->hide();
        // Deferred: the route may be closed from a handler of its own content.
        route.container->deleteLater();
    }
}

void Navigator::layoutRoutes()
{
    // The banner's height over the pages pushed over the first one.
    int bannerHeight = 0;
    if (m_banner) {
        const bool shown = isPageBannerShown();
        if (shown) {
            bannerHeight
                = m_banner->hasHeightForWidth() ? m_banner->heightForWidth(width()) : m_banner->sizeHint().height();
            // At most half the navigator: in a height of 600, a banner asking for 400 gets 300.
            bannerHeight = std::clamp(bannerHeight, 0, height() / 2);
        }
        m_banner->setGeometry(0, 0, width(), bannerHeight);
        m_banner->setVisible(shown);
    }
    for (size_t i = 0; i < m_routes.size(); ++i) {
        const Route &route = m_routes[i];
        if (!route.container)
            continue;
        // With a banner of 48 in a height of 600, pushed pages span 48 to 600, while the first
        // page, dialogs and sheets keep the full area.
        if (route.kind == RouteKind::Page && i > 0)
            route.container->setGeometry(rect().adjusted(0, bannerHeight, 0, 0));
        else
            route.container->setGeometry(rect());
    }
    if (m_banner && m_banner->isVisible()) {
        // Above the pages, under the dialogs and sheets over them.
        m_banner->raise();
        // Raised in stack order, so a later dialog stays above an earlier one. Without any page
        // the index is -1 and the loop starts at 0.
        for (size_t i = size_t(std::max(topPageIndex(), 0)); i < m_routes.size(); ++i) {
            if (m_routes[i].kind != RouteKind::Page && m_routes[i].container)
                m_routes[i].container->raise();
        }
    }
    const int height = m_snackBars->sizeHint().height();
    int clearance = 0;
    if (const QWidget *page = currentPage())
        clearance = std::clamp(page->property(kSnackBarClearanceProperty).toInt(), 0, this->height() / 2);
    // With a height of 700, a clearance of 100 and a bar of 48, the bar starts at 552. Without a
    // bar the size hint is 0 high.
    m_snackBars->setGeometry(0, this->height() - clearance - height, width(), height);
    m_snackBars->raise();
}

void Navigator::updateVisibility()
{
    // Everything from the topmost page upwards is visible; pages below it are hidden.
    bool belowTopPage = false;
    // For page A, page B, dialog: the dialog and B are shown, then the flag is set and A is
    // hidden.
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (it->container)
            it->container->setVisible(!belowTopPage);
        if (it->kind == RouteKind::Page)
            belowTopPage = true;
    }
}

void Navigator::resizeEvent(QResizeEvent *)
{
    layoutRoutes();
}

} // namespace telvana
