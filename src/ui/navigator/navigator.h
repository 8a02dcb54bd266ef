#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;

namespace telvana
{
class SnackBarHost;

// The route stack of the one window. Named page routes are built when pushed
// and destroyed when popped or removed; dialogs and bottom sheets are routes
// too, drawn over the route below them behind a dimming barrier. The snack-bar
// host lies above every route.
class Navigator : public QWidget
{
    Q_OBJECT
public:
    enum class RouteKind { Page, Dialog, BottomSheet };
    using PageBuilder = std::function<QWidget *()>;

    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The navigator a widget is drawn in: its nearest ancestor, else the one in
    // its window; null when there is none.
    static Navigator *of(const QWidget *context);

    void registerRoute(const QString &name, PageBuilder builder);
    bool hasRoute(const QString &name) const { return m_builders.contains(name); }

    // Builds and shows the named page; false (and nothing changes) for an unknown name.
    bool pushNamed(const QString &name);
    // Pushes a page built by the caller (an anonymous route unless named).
    void push(QWidget *page, const QString &name = {});
    // Replaces the named page on top of the stack (the old top is destroyed).
    bool pushReplacementNamed(const QString &name);
    // Pushes the named page and removes every route below it.
    bool replaceStack(const QString &name);
    // Closes the top route (page, dialog or sheet); the last route stays.
    bool pop();
    bool canPop() const { return m_routes.size() > 1; }
    // Removes the topmost route of that name wherever it lies; false when none.
    bool removeRoute(const QString &name);
    // Leaves the page in front, as its back arrow does (the arrow's own action
    // when it shows one, else a plain pop); nothing while a dialog or sheet is
    // in front or on the first page. Escape, Alt+Left and the mouse's back
    // button come here. Returns whether a page was left.
    bool goBack();
    // Marks a button as its page's back arrow: goBack() presses it.
    static void markBackArrow(QAbstractButton *button);

    // A strip across the top of every page pushed over the first route (which
    // draws its own), except the pages of the routes named; such a page lies
    // below it, and dialogs and sheets over it. The strip takes the height it
    // asks for (none while it shows nothing). The navigator takes it over; null
    // removes it.
    void setPageBanner(QWidget *banner, const QStringList &exceptRoutes = {});
    QWidget *pageBanner() const { return m_banner; }
    bool isPageBannerShown() const;
    // Lays the banner and the pages out again (after the banner's content changed).
    void updatePageBanner() { layoutRoutes(); }
    // Keeps the snack bars above the bottom `pixels` of a page (its row of
    // keys: a notice never covers the call screen's hang-up key).
    static void setSnackBarClearance(QWidget *page, int pixels);

    // Shows a dialog route: the content centred over a dimming barrier. A tap
    // on the barrier closes it when dismissible.
    void showDialog(QWidget *dialog, bool barrierDismissible = true);
    // Shows a bottom sheet route: the content along the bottom edge.
    void showBottomSheet(QWidget *sheet, bool barrierDismissible = true);
    // Closes the dialog or sheet route whose content is (or contains) the widget.
    bool closeRouteOf(const QWidget *content);

    int depth() const { return int(m_routes.size()); }
    QStringList routeNames() const;
    QString currentRouteName() const;
    RouteKind currentRouteKind() const;
    QWidget *currentPage() const;

    SnackBarHost *snackBarHost() const { return m_snackBars; }

Q_SIGNALS:
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Route {
        QString name;
        RouteKind kind;
        QPointer<QWidget> container;
        QPointer<QWidget> content;
    };

    void addRoute(Route route);
    void addModalRoute(QWidget *content, RouteKind kind, bool barrierDismissible);
    void destroyRoute(const Route &route);
    void layoutRoutes();
    void updateVisibility();
    static bool isBackGesture(QEvent *event);
    int topPageIndex() const;

    QHash<QString, PageBuilder> m_builders;
    std::vector<Route> m_routes;
    SnackBarHost *m_snackBars = nullptr;
    QPointer<QWidget> m_banner;
    QStringList m_bannerExceptRoutes;
};

} // namespace telvana
