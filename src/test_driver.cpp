/*
 * Lets a test script steer the running application through standard input and reports what happens
 * on standard error, each line prefixed "telvana-test:". installTestDriver hooks up the probes and
 * a notifier on standard input; complete lines go to runTestCommand, which parses them, looks up
 * the widget named by the selector and sends it synthetic Qt events. Events are sent synchronously
 * in the thread of the event loop, so a handler may destroy its widget or start a nested loop
 * before control returns. That is why targets are held in QPointer and why several answers are
 * written before the action.
 */
#include "test_driver.h"

#include "bloc/core/core_main_rules.h"
#include "bloc/login/login_view.h"
#include "bloc/voip/voip_bloc.h"
#include "qor_app.h"
#include "services/helpers/link_opener.h"
#include "shell/core_route_page.h"
#include "shell/core_scope.h"
#include "ui/form/login_field.h"
#include "ui/form/password_field.h"
#include "ui/navigator/modal_barrier.h"
#include "ui/navigator/navigator.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSslConfiguration>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

namespace telvana
{

namespace
{

// Used when a wait or gone command gives no usable bound of its own.
constexpr int kDefaultWaitMs = 10000;
// Also the margin by which a timeout answer may come late, since the bound is only compared at a
// poll.
constexpr int kPollMs = 50;

// Writes "telvana-test: painted" at the first painted frame.
class FirstPaintProbe : public QObject
{
public:
    using QObject::QObject;
    // Installed on the application object, so it sees events for widgets it knows nothing about.
    // It observes and passes them on; the line is written as the paint event arrives, before the
    // watched object handles it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint) {
            // Set before the filter is removed, so the line is written at most once per probe.
            m_done = true;
            std::fprintf(stderr, "telvana-test: painted\n");
            std::fflush(stderr);
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

void say(const QString &line)
{
    // The array made by toUtf8() lives until the end of this statement, which is long enough for
    // the pointer passed to fprintf.
    std::fprintf(stderr, "telvana-test: %s\n", line.toUtf8().constData());
    // The test reads these lines as they come and acts on them, so none may linger in a buffer.
    std::fflush(stderr);
}

// Writes "telvana-test: painted <route>" when the page of a newly shown route
// (or a widget on it) is first painted.
class RoutePaintProbe : public QObject
{
public:
    // The navigator is also the parent, so the probe is destroyed with it and the plain pointer
    // does not outlive its target.
    explicit RoutePaintProbe(Navigator *navigator)
        : QObject(navigator)
        , m_navigator(navigator)
    {
    }
    // Arms the probe for one route. A second call before the first route was painted replaces it,
    // and the earlier route then gets no "painted" line.
    void expect(const QString &route)
    {
        // A non-empty pending name means the filter is already installed, so only the name has to
        // change.
        if (m_pending.isEmpty())
            QCoreApplication::instance()->installEventFilter(this);
        m_pending = route;
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The pending name is tested because it is cleared once reported. The widget test must
        // come before the static_cast below, as the application filter also sees events of objects
        // that are not widgets.
        if (event->type() == QEvent::Paint && !m_pending.isEmpty() && watched->isWidgetType()) {
            QWidget *page = m_navigator->currentPage();
            auto *widget = static_cast<QWidget *>(watched);
            // Both conditions are needed: paints of the previous page can still arrive after a
            // route change, and paints outside the page, such as the window frame's, say nothing
            // about the new route.
            if (page && m_navigator->currentRouteName() == m_pending
                && (widget == page || page->isAncestorOf(widget))) {
                say(QStringLiteral("painted ") + m_pending);
                m_pending.clear();
                QCoreApplication::instance()->removeEventFilter(this);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Navigator *m_navigator;
    // Empty while nothing is awaited, otherwise the route whose first paint is still to be
    // reported.
    QString m_pending;
};

// One command line: the verb, the selector (a word or a quoted text) and what follows.
struct Command {
    QString verb;
    QString selector;
    // Set when the selector stood in quotes; find() then takes it as one step and does not split
    // it at slashes.
    bool quoted = false;
    QString rest;
};

// Splits a line into its parts. For example, type "User name" bob smith gives the verb type, the
// selector User name and the rest bob smith, while click form/ok gives the selector form/ok and an
// empty rest.
Command parse(const QString &line)
{
    Command c;
    c.verb = line.section(QLatin1Char(' '), 0, 0);
    QString after = line.mid(c.verb.size()).trimmed();
    if (after.startsWith(QLatin1Char('"'))) {
        const qsizetype end = after.indexOf(QLatin1Char('"'), 1);
        // Without a closing quote the search yields -1 and the text is read as plain words below,
        // the opening quote staying part of the selector.
        if (end > 0) {
            c.quoted = true;
            c.selector = after.mid(1, end - 1);
            c.rest = after.mid(end + 1).trimmed();
            return c;
        }
    }
    c.selector = after.section(QLatin1Char(' '), 0, 0);
    c.rest = after.section(QLatin1Char(' '), 1).trimmed();
    return c;
}

// The text a widget shows of its own, if it is of a kind that shows one.
QString ownText(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return edit->text();
    if (const auto *edit = qobject_cast<const QTextEdit *>(w))
        return edit->toPlainText();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(w))
        return edit->toPlainText();
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->currentText();
    // A list drawn by a delegate (the chat's messages): the rows' display texts.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(w); view && view->model()) {
        const QAbstractItemModel *model = view->model();
        QStringList rows;
        // Reads column 0 of the rows directly below the view's root index; children of those rows
        // are not visited.
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QString text = model->index(row, 0, view->rootIndex()).data(Qt::DisplayRole).toString();
            if (!text.isEmpty())
                rows << text;
        }
        return rows.join(QStringLiteral(" | "));
    }
    return {};
}

// Accepts null, so the result of find() can be passed straight in. isVisible() also requires the
// ancestors up to the window to be visible, but a widget covered by another one still counts as
// shown.
bool shown(const QWidget *w)
{
    return w && w->isVisible() && w->width() > 0 && w->height() > 0;
}

// The comparison is exact, with case. The text is compared only for a non-empty step, or else
// widgets without text would match an empty one.
bool matches(const QWidget *w, const QString &step)
{
    return w->objectName() == step || (!step.isEmpty() && ownText(w) == step);
}

// The widgets that match one step, below (or, for the first step, among) `scope`.
QList<QWidget *> matching(const QList<QWidget *> &scope, const QString &step, bool includeScope)
{
    QList<QWidget *> found;
    for (QWidget *root : scope) {
        if (includeScope && matches(root, step))
            found << root;
        const auto children = root->findChildren<QWidget *>();
        for (QWidget *child : children) {
            // Roots may be nested in one another, so the same child can be reached twice; the
            // check keeps it once.
            if (matches(child, step) && !found.contains(child))
                found << child;
        }
    }
    return found;
}

// The widget a selector names: a visible one when there is one.
QWidget *find(const Command &c)
{
    if (c.selector.isEmpty())
        return nullptr;
    const QStringList steps = c.quoted ? QStringList { c.selector } : c.selector.split(QLatin1Char('/'));
    QList<QWidget *> scope = QApplication::topLevelWidgets();
    bool first = true;
    for (const QString &step : steps) {
        // Windows themselves may match the first step; from the second step on a match has to be a
        // true descendant, so a/a needs two nested widgets.
        QList<QWidget *> found = matching(scope, step, first);
        first = false;
        if (found.isEmpty())
            return nullptr;
        // Keep visible matches only, when there are any.
        QList<QWidget *> visible;
        for (QWidget *w : std::as_const(found)) {
            if (shown(w))
                visible << w;
        }
        // Narrowing after each step keeps a hidden page from supplying the parent for the next
        // step while a visible match exists. With one visible and two hidden matches only the
        // visible one is carried on.
        scope = visible.isEmpty() ? found : visible;
    }
    return scope.first();
}

// What a widget shows: its own text, or the texts of its visible descendants.
QString shownText(QWidget *w)
{
    const QString own = ownText(w);
    if (!own.isEmpty())
        return own;
    QStringList parts;
    const auto children = w->findChildren<QWidget *>();
    for (QWidget *child : children) {
        const QString text = ownText(child);
        if (!text.isEmpty() && shown(child))
            parts << text;
    }
    return parts.join(QStringLiteral(" | "));
}

// The field that takes typed text: the widget itself or its first shown field.
QWidget *field(QWidget *w)
{
    const auto isField = [](QWidget *candidate) {
        return qobject_cast<QLineEdit *>(candidate) || qobject_cast<QTextEdit *>(candidate)
            || qobject_cast<QPlainTextEdit *>(candidate);
    };
    if (isField(w))
        return w;
    const auto children = w->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (isField(child) && shown(child))
            return child;
    }
    return w;
}

// May return null when neither the application nor the window has a focus widget.
QWidget *focused(QorApp &root)
{
    if (QWidget *w = QApplication::focusWidget())
        return w;
    // Without a window manager the window may never become active: the
    // widget that would have the focus then.
    return root.window()->focusWidget();
}

// Sends a press and a release for each character. The guard is tested before each event because a
// key handler may destroy the target, in which case the remaining text is dropped.
void typeInto(QWidget *target, const QString &text)
{
    QPointer<QWidget> guard(target);
    for (const QChar ch : text) {
        if (!guard)
            return;
        // Qt's key codes for ASCII letters and digits equal the upper-case character codes: "a"
        // goes out as key 65 with the text "a". Other characters, such as "@", get key 0 and are
        // carried by the event's text alone.
        const int key = ch.isLetterOrNumber() && ch.unicode() < 128 ? ch.toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(guard, &press);
        if (!guard)
            return;
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(guard, &release);
    }
}

// The position is in the target's own coordinates and defaults to its middle: (40, 12) for a
// widget of 80 by 24.
void clickAt(QWidget *target, std::optional<QPointF> at = std::nullopt)
{
    QPointer<QWidget> guard(target);
    const QPointF local = at.value_or(QPointF(target->width() / 2.0, target->height() / 2.0));
    const QPointF global = target->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Runs the press handler before returning; it may delete the target, so the release goes
    // through the guard.
    QCoreApplication::sendEvent(target, &press);
    if (!guard)
        return;
    // The last button argument is the state after the event, hence NoButton: the left button is
    // already up when its release is delivered.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(guard, &release);
}

// What picking an item of a drop-down list does when the user picks it (the
// list reports it activated), or what an entry of the menu a button opens
// does; nothing when there is no such item.
std::function<void()> itemChoice(QWidget *w, const QString &item)
{
    bool isNumber = false;
    const int number = item.toInt(&isNumber);
    // A drop-down list inside the named widget (a labelled settings row).
    auto *combo = qobject_cast<QComboBox *>(w);
    // Buttons and menus are left out of the search for an inner list, because their own menu is
    // looked up further down.
    if (!combo && !qobject_cast<QAbstractButton *>(w) && !qobject_cast<QMenu *>(w))
        combo = w->findChild<QComboBox *>();
    if (combo) {
        const int index = isNumber ? number : combo->findText(item);
        // findText() gives -1 for an unknown text, and a typed index may lie outside the list;
        // both end as "no such item".
        if (index < 0 || index >= combo->count())
            return {};
        return [combo = QPointer<QComboBox>(combo), index] {
            if (!combo)
                return;
            // Setting the index from code does not emit activated, which Qt reserves for a choice
            // by the user, so both activated signals are emitted by hand afterwards. They are
            // emitted even if the item was already current.
            combo->setCurrentIndex(index);
            Q_EMIT combo->activated(index);
            Q_EMIT combo->textActivated(combo->itemText(index));
        };
    }
    QMenu *menu = qobject_cast<QMenu *>(w);
    if (!menu) {
        if (auto *button = qobject_cast<QToolButton *>(w))
            menu = button->menu();
        else if (auto *button = qobject_cast<QPushButton *>(w))
            menu = button->menu();
    }
    if (!menu)
        return {};
    QList<QAction *> entries;
    for (QAction *action : menu->actions()) {
        // Separators and hidden actions are not counted: in a menu of Open, a separator and Close,
        // index 1 is Close.
        if (!action->isSeparator() && action->isVisible())
            entries << action;
    }
    for (int i = 0; i < entries.size(); ++i) {
        // Disabled entries keep their place in the numbering but cannot be chosen.
        if ((isNumber ? i == number : entries[i]->text() == item) && entries[i]->isEnabled())
            return [action = QPointer<QAction>(entries[i])] {
                if (action)
                    action->trigger();
            };
    }
    return {};
}

// Reads the first word of the rest as milliseconds. "500" gives 500; an empty rest, "abc", "0" and
// "-5" all give the default.
int waitBound(const QString &rest)
{
    bool ok = false;
    const int ms = rest.section(QLatin1Char(' '), 0, 0).toInt(&ok);
    return ok && ms > 0 ? ms : kDefaultWaitMs;
}

// Answers once the selector's widget is shown (or, with `untilGone`, no
// longer shown), or when the bound has passed.
void await(QorApp &root, const Command &c, bool untilGone)
{
    const QString selectorText = c.quoted ? QLatin1Char('"') + c.selector + QLatin1Char('"') : c.selector;
    auto *poll = new QTimer(&root);
    // Shared because connect() stores its own copy of the lambda; both copies have to measure from
    // the same start.
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    const int bound = waitBound(c.rest);
    auto check = [poll, c, untilGone, selectorText, elapsed, bound] {
        // The selector is resolved anew at each poll, so a widget created later is found and no
        // pointer to a destroyed one is kept. A widget that does not exist counts as not shown,
        // which satisfies gone.
        const bool visible = shown(find(c));
        // For wait this holds once the widget is visible, for gone once it is not. It is tested
        // before the bound, so a condition met at the last poll still counts as success.
        if (visible != untilGone) {
            say((untilGone ? QStringLiteral("gone ") : QStringLiteral("shown ")) + selectorText);
        } else if (elapsed->elapsed() >= bound) {
            say(QStringLiteral("timeout ") + selectorText);
        } else {
            return;
        }
        poll->stop();
        // Deletion is deferred because this code may be running from the timer's own signal.
        poll->deleteLater();
    };
    QObject::connect(poll, &QTimer::timeout, poll, check);
    poll->start(kPollMs);
    // Checks once right away, so a condition that already holds is answered without waiting for
    // the first tick.
    check();
}

void dump()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (!shown(window))
            continue;
        QList<QWidget *> all { window };
        all += window->findChildren<QWidget *>();
        for (QWidget *w : std::as_const(all)) {
            if (!shown(w))
                continue;
            // Collapses line breaks and runs of blanks, so a widget with several lines of text
            // still takes one output line.
            const QString text = ownText(w).simplified();
            if (w->objectName().isEmpty() && text.isEmpty())
                continue;
            // All three values go into one arg() call, so a "%1" inside a widget's text is not
            // taken for a placeholder.
            say(QStringLiteral("dump %1|%2|%3")
                    .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), text));
        }
    }
    say(QStringLiteral("dump end"));
}

// The sign-in page's own commands; false when the line is not one of them.
bool runSignInCommand(QorApp &root, const QString &command, const QString &rest)
{
    if (command != QLatin1String("username") && command != QLatin1String("password") && command != QLatin1String("tap"))
        return false;
    // The cast also yields null when there is no current page or another one is showing.
    auto *login = qobject_cast<LoginView *>(root.navigator()->currentPage());
    if (!login) {
        say(QStringLiteral("no sign-in page for: ") + command);
        return true;
    }
    if (command == QLatin1String("tap")) {
        // "tap 42 anna" calls tapAccount with 42 and "anna"; the second argument is all that
        // follows the number.
        say(QStringLiteral("tap %1").arg(
            login->tapAccount(rest.section(QLatin1Char(' '), 0, 0).toLongLong(), rest.section(QLatin1Char(' '), 1))
                ? "ok"
                : "missing"));
        return true;
    }
    QLineEdit *edit = command == QLatin1String("username") ? login->usernameField()->findChild<QLineEdit *>()
                                                           : login->passwordField()->findChild<QLineEdit *>();
    if (edit) {
        // Selecting the old content first makes the insertion replace it.
        edit->setFocus();
        edit->selectAll();
        edit->insert(rest); // as typed: textEdited follows
    }
    return true;
}

// Dispatches one non-empty, trimmed line by its verb. Two remainders are in use: c.rest is what
// follows the selector, while rest is everything after the verb, quotes included, for commands
// such as keys and grab that take no selector.
void runTestCommand(QorApp &root, const QString &line)
{
    const Command c = parse(line);
    const QString selectorText = c.quoted ? QLatin1Char('"') + c.selector + QLatin1Char('"') : c.selector;
    const QString rest = line.section(QLatin1Char(' '), 1);
    if (c.verb == QLatin1String("quit")) {
        // Ends the event loop at once: quit() would ask the windows to close
        // first, which the signed-in window refuses.
        QCoreApplication::exit(0);
    } else if (c.verb == QLatin1String("grab")) {
        // The path is the whole remainder and may contain blanks; the image format follows from
        // its suffix.
        say(QStringLiteral("grabbed %1 %2").arg(root.window()->grab().save(rest) ? "ok" : "failed", rest));
    } else if (c.verb == QLatin1String("route")) {
        say(QStringLiteral("route ") + root.navigator()->currentRouteName());
    } else if (c.verb == QLatin1String("routes")) {
        // The whole stack, the first route first; a dialog or sheet shows as
        // "-" and its content's name (the barriers stack in the routes' order).
        QStringList names = root.navigator()->routeNames();
        const auto barriers = root.navigator()->findChildren<ModalBarrier *>(Qt::FindDirectChildrenOnly);
        int next = 0;
        for (QString &name : names) {
            if (!name.isEmpty())
                continue;
            // Takes the next barrier for each unnamed route. Names of "home", "" and "" with
            // barriers holding "confirm" and "picker" become "home -confirm -picker"; without a
            // barrier or content the entry is just "-".
            const ModalBarrier *barrier = next < barriers.size() ? barriers.at(next++) : nullptr;
            name = QStringLiteral("-") + (barrier && barrier->content() ? barrier->content()->objectName() : QString());
        }
        say(QStringLiteral("routes ") + names.join(QLatin1Char(' ')));
    } else if (runSignInCommand(root, c.verb, rest)) {
    } else if (c.verb == QLatin1String("wait")) {
        await(root, c, false);
    } else if (c.verb == QLatin1String("gone")) {
        await(root, c, true);
    } else if (c.verb == QLatin1String("line")) {
        // The SIP line as the app bar's avatar draws it, and whether it is registered.
        auto *core = root.findChild<CoreRoutePage *>();
        if (!core) {
            say(QStringLiteral("line none"));
            return;
        }
        const VoIPState &state = core->scope().voip().state();
        // Being up is judged from registration and transport together, while the registered flag
        // below looks at the registration status alone.
        const bool up = isSipLineUp(state.kamailioRegistrationStatus, state.kamailioTransportStatus);
        const bool registered = state.kamailioRegistrationStatus == KamailioRegistrationStatus::registered;
        say(QStringLiteral("line ") + (up ? QStringLiteral("up") : QStringLiteral("down"))
            + (registered ? QStringLiteral(" registered") : QString()));
    } else if (c.verb == QLatin1String("tab")) {
        // A tab of a tab bar, by its index or its title.
        auto *bar = qobject_cast<QTabBar *>(find(c));
        int index = -1;
        if (bar) {
            bool isNumber = false;
            index = c.rest.toInt(&isNumber);
            if (!isNumber) {
                // toInt() leaves 0 after a failed conversion, which would select the first tab, so
                // the index is reset before the titles are searched.
                index = -1;
                for (int i = 0; i < bar->count(); ++i) {
                    if (bar->tabText(i) == c.rest)
                        index = i;
                }
            }
        }
        if (!bar || index < 0 || index >= bar->count()) {
            say(QStringLiteral("missing ") + selectorText);
            return;
        }
        say(QStringLiteral("tabbed ") + selectorText);
        // Sends a real click to the middle of the tab, in the bar's coordinates, so the bar
        // changes tabs through its own mouse handling.
        clickAt(bar, QPointF(bar->tabRect(index).center()));
    } else if (c.verb == QLatin1String("choose")) {
        QWidget *w = find(c);
        QString item = c.rest;
        // The length test keeps a single quote character from being taken as both the opening and
        // the closing one.
        if (item.size() >= 2 && item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"')))
            item = item.mid(1, item.size() - 2);
        // A disabled widget yields no choice and is answered as missing, just like an unknown
        // item.
        const std::function<void()> choice = w && w->isEnabled() ? itemChoice(w, item) : nullptr;
        if (!choice) {
            say(QStringLiteral("missing ") + selectorText);
            return;
        }
        // Answered first: the item may open a modal dialog that runs its own loop.
        say(QStringLiteral("chose ") + selectorText);
        choice();
    } else if (c.verb == QLatin1String("checked")) {
        // A check box, or the first one inside the widget named.
        QWidget *w = find(c);
        auto *box = qobject_cast<QAbstractButton *>(w);
        if (!box && w)
            box = w->findChild<QAbstractButton *>();
        // If the named widget is not a button, its first button found is the one examined; when
        // that one is not checkable, the answer is "missing" and no further button is tried.
        if (!box || !box->isCheckable())
            say(QStringLiteral("missing ") + selectorText);
        else
            say(QStringLiteral("checked ") + selectorText + QStringLiteral(": ")
                + (box->isChecked() ? QStringLiteral("yes") : QStringLiteral("no")));
    } else if (c.verb == QLatin1String("where")) {
        QWidget *w = find(c);
        if (!w || !shown(w)) {
            say(QStringLiteral("missing ") + selectorText);
            return;
        }
        // The widget's top left corner in screen coordinates; width and height follow in the
        // answer.
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        say(QStringLiteral("where %1: %2 %3 %4 %5")
                .arg(selectorText)
                .arg(at.x())
                .arg(at.y())
                .arg(w->width())
                .arg(w->height()));
    } else if (c.verb == QLatin1String("dump")) {
        dump();
    } else if (c.verb == QLatin1String("close")) {
        // The window manager's close: a close event the window may refuse.
        say(QStringLiteral("close requested"));
        // The answer above confirms the request, not its outcome; the window command tells whether
        // the window is still visible.
        QWidget *window = root.window();
        window->QWidget::close();
    } else if (c.verb == QLatin1String("minimize")) {
        // What the user's minimise button asks of the window.
        root.window()->showMinimized();
        say(QStringLiteral("minimized"));
    } else if (c.verb == QLatin1String("window")) {
        QWidget *window = root.window();
        // "normal" here means not minimized, so a maximized window reports it as well.
        say(QStringLiteral("window ") + (window->isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden"))
            + (window->isMinimized() ? QStringLiteral(" minimized") : QStringLiteral(" normal")));
    } else if (c.verb == QLatin1String("keys")) {
        if (QWidget *target = focused(root))
            typeInto(target, rest);
        say(QStringLiteral("typed"));
    } else if (c.verb == QLatin1String("key")) {
        const QString name = c.selector;
        const QKeySequence sequence = QKeySequence::fromString(name);
        Command target = parse(QStringLiteral("key ") + c.rest);
        // Without a focused widget (a page just closed) the key goes to the
        // window, as the window system delivers it there.
        QWidget *w = c.rest.isEmpty() ? focused(root) : find(target);
        if (!w && c.rest.isEmpty())
            w = root.window();
        if (sequence.isEmpty() || !w) {
            say(QStringLiteral("missing ") + (sequence.isEmpty() ? name : c.rest));
            return;
        }
        // One combination is sent: "Ctrl+A" becomes the key A with the Control modifier, and later
        // parts of a longer sequence are ignored.
        const QKeyCombination combination = sequence[0];
        QPointer<QWidget> guard(w);
        // Unlike the events of typeInto(), this one carries no text, so it suits keys such as
        // Return or Escape rather than entering characters.
        QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
        QCoreApplication::sendEvent(w, &press);
        // The press may have closed the page that held the widget, as Escape often does; the
        // release is then left out.
        if (guard) {
            QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
            QCoreApplication::sendEvent(guard, &release);
        }
        say(QStringLiteral("pressed ") + name);
    } else if (c.verb == QLatin1String("click") || c.verb == QLatin1String("type") || c.verb == QLatin1String("text")) {
        // The three verbs share the lookup but not the conditions: text also reads a disabled
        // widget, whereas click and type answer "disabled" for one.
        QWidget *w = find(c);
        if (!w) {
            say(QStringLiteral("missing ") + selectorText);
        } else if (c.verb == QLatin1String("text")) {
            say(QStringLiteral("text ") + selectorText + QStringLiteral(": ") + shownText(w).simplified());
        } else if (!w->isEnabled()) {
            say(QStringLiteral("disabled ") + selectorText);
        } else if (c.verb == QLatin1String("type")) {
            QWidget *target = field(w);
            // Focus comes first so that the field handles the keys as it would for a user.
            // Existing content is not selected here, so the typed text is added to it.
            target->setFocus(Qt::OtherFocusReason);
            typeInto(target, c.rest);
            say(QStringLiteral("typed ") + selectorText);
        } else {
            // Answered first: a click may open a modal dialog that runs its own loop.
            say(QStringLiteral("clicked ") + selectorText);
            if (auto *button = qobject_cast<QAbstractButton *>(w))
                button->click();
            else
                clickAt(w);
        }
    } else {
        say(QStringLiteral("unknown command: ") + line);
    }
}

// Links the application would hand to the desktop are written out instead
// ("telvana-test: opened <url>"), so that no browser starts.
class ReportingOpener : public LinkOpener
{
public:
    // Returns true so that the caller sees the link as opened. The fully encoded form holds no
    // blanks or line breaks and keeps the answer on one line.
    bool openUrl(const QUrl &url) override
    {
        say(QStringLiteral("opened ") + url.toString(QUrl::FullyEncoded));
        return true;
    }
};

// The certificate authorities of the test's own servers, trusted besides the
// system's; only ever read with the test variable set.
void trustTestAuthorities()
{
    const QString file = qEnvironmentVariable("TELVANA_TEST_CA_FILE");
    if (file.isEmpty())
        return;
    // This is a copy, so the added certificates take effect only once it is set as the default
    // again. Qt applies the default to sockets created afterwards, hence the call early in the
    // installation.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const bool added = configuration.addCaCertificates(file, QSsl::Pem);
    QSslConfiguration::setDefaultConfiguration(configuration);
    say(QStringLiteral("trusted %1 %2").arg(added ? "ok" : "failed", file));
}

} // namespace

// Must run once the navigator exists, as its current route is read straight away. When it returns
// false, nothing has been connected, installed or written.
bool installTestDriver(QorApp &root)
{
    if (qEnvironmentVariable("TELVANA_TEST_HOOKS") != QLatin1String("1"))
        return false;
    trustTestAuthorities();
    // Shared with the handler below, which uses it to ignore a routeChanged signal that repeats
    // the route already reported.
    auto shownRoute = std::make_shared<QString>(root.navigator()->currentRouteName());
    auto *paintProbe = new RoutePaintProbe(root.navigator());
    QObject::connect(&root, &QorApp::routeChanged, &root, [shownRoute, paintProbe](const QString &route) {
        if (route != *shownRoute) {
            say(QStringLiteral("route ") + route);
            paintProbe->expect(route);
        }
        *shownRoute = route;
    });
    // The handler hears later changes only, so the route already showing is reported and armed by
    // hand.
    say(QStringLiteral("route ") + root.navigator()->currentRouteName());
    paintProbe->expect(root.navigator()->currentRouteName());
    // Static because its address is handed out and has to stay valid after this function returns.
    static ReportingOpener opener;
    setDesktopLinkOpener(&opener);
    QCoreApplication::instance()->installEventFilter(new FirstPaintProbe(&root));
    // Input is read from the event loop when data is ready, so commands run in the same thread as
    // the widgets they touch.
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &root);
    // Holds an incomplete line between two reads; shared ownership lets it live as long as the
    // handler.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, &root, [&root, input, buffer] {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // Zero means the end of the input. A notifier on a closed descriptor would keep firing, so
        // it is switched off; the application itself goes on running.
        if (n <= 0) {
            input->setEnabled(false);
            return;
        }
        buffer->append(chunk, int(n));
        int end;
        while ((end = buffer->indexOf('\n')) >= 0) {
            // Decoding waits for the complete line, so a multi-byte UTF-8 character split between
            // two reads stays whole.
            const QString line = QString::fromUtf8(buffer->left(end)).trimmed();
            // The line leaves the buffer before it is run, because a command may open a nested
            // event loop in which this handler is entered again; the same line must not be found
            // there a second time.
            buffer->remove(0, end + 1);
            if (!line.isEmpty())
                runTestCommand(root, line);
        }
    });
    return true;
}

} // namespace telvana
