#include "ui/navigator/navigator.h"

#include "app/app_logs.h"
#include "ui/navigator/modal_barrier.h"
#include "ui/notifications/snack_bar_host.h"

#include <QVBoxLayout>

namespace telvana
{

namespace
{
// A page route's frame: the page fills it.
QWidget *pageFrame(QWidget *page, QWidget *parent)
{
    auto *frame = new QWidget(parent);
    frame->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    return frame;
}
} // namespace

Navigator::Navigator(QWidget *parent)
    : QWidget(parent)
{
    m_snackBars = new SnackBarHost(this);
    m_snackBars->raise();
    connect(m_snackBars, &SnackBarHost::changed, this, &Navigator::layoutRoutes);
}

Navigator::~Navigator()
{
    // A page relies on those below it (the call screen on the main page's state
    // objects, which close when the main page goes): the newest goes first, and
    // all of them while the navigator is still whole.
    std::vector<Route> routes;
    routes.swap(m_routes);
    for (auto it = routes.rbegin(); it != routes.rend(); ++it)
        delete it->container.data();
}

Navigator *Navigator::of(const QWidget *context)
{
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return navigator;
    }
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
    if (!m_builders.contains(name))
        return pushNamed(name);
    if (m_routes.empty())
        return pushNamed(name);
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
    std::vector<Route> old;
    old.swap(m_routes);
    pushNamed(name);
    for (const Route &route : old)
        destroyRoute(route);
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
    updateVisibility();
    Q_EMIT routesChanged();
    return true;
}

bool Navigator::removeRoute(const QString &name)
{
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (it->name == name) {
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
        QPointer<QWidget> guarded(content);
        dismiss = [this, guarded] {
            if (guarded)
                closeRouteOf(guarded);
        };
    }
    auto *barrier = new ModalBarrier(content, kind == RouteKind::BottomSheet, dismiss, this);
    addRoute(Route { QString(), kind, barrier, content });
    barrier->setFocus();
}

bool Navigator::closeRouteOf(const QWidget *content)
{
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (it->kind == RouteKind::Page || !it->content)
            continue;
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
    if (route.container) {
        route.container->hide();
        // Deferred: the route may be closed from a handler of its own content.
        route.container->deleteLater();
    }
}

void Navigator::layoutRoutes()
{
    for (const Route &route : m_routes) {
        if (route.container)
            route.container->setGeometry(rect());
    }
    const int height = m_snackBars->sizeHint().height();
    m_snackBars->setGeometry(0, this->height() - height, width(), height);
    m_snackBars->raise();
}

void Navigator::updateVisibility()
{
    // Everything from the topmost page upwards is visible; pages below it are hidden.
    bool belowTopPage = false;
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
