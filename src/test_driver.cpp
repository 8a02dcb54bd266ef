#include "test_driver.h"

#include "bloc/login/login_view.h"
#include "qor_app.h"
#include "services/helpers/link_opener.h"
#include "ui/form/login_field.h"
#include "ui/form/password_field.h"
#include "ui/navigator/navigator.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace telvana {

namespace {

// Writes "telvana-test: painted" at the first painted frame.
class FirstPaintProbe : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint) {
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
    std::fprintf(stderr, "telvana-test: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

void runTestCommand(QorApp &root, const QString &line)
{
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1);
    auto *login = qobject_cast<LoginView *>(root.navigator()->currentPage());
    if (command == QLatin1String("quit")) {
        QCoreApplication::quit();
    } else if (command == QLatin1String("grab")) {
        say(QStringLiteral("grabbed %1 %2").arg(root.window()->grab().save(rest) ? "ok" : "failed", rest));
    } else if (command == QLatin1String("route")) {
        say(QStringLiteral("route ") + root.navigator()->currentRouteName());
    } else if (!login) {
        say(QStringLiteral("no sign-in page for: ") + line);
    } else if (command == QLatin1String("username") || command == QLatin1String("password")) {
        QLineEdit *edit = command == QLatin1String("username") ? login->usernameField()->findChild<QLineEdit *>()
                                                                : login->passwordField()->findChild<QLineEdit *>();
        if (edit) {
            edit->setFocus();
            edit->selectAll();
            edit->insert(rest); // as typed: textEdited follows
        }
    } else if (command == QLatin1String("click") && rest == QLatin1String("login")) {
        login->loginButton()->click();
    } else if (command == QLatin1String("click") && rest == QLatin1String("google")) {
        login->googleButton()->click();
    } else if (command == QLatin1String("tap")) {
        say(QStringLiteral("tap %1").arg(login->tapAccount(rest.section(QLatin1Char(' '), 0, 0).toLongLong(),
                                                              rest.section(QLatin1Char(' '), 1))
                                              ? "ok"
                                              : "missing"));
    }
}

// Links the application would hand to the desktop are written out instead
// ("telvana-test: opened <url>"), so that no browser starts.
class ReportingOpener : public LinkOpener {
public:
    bool openUrl(const QUrl &url) override
    {
        say(QStringLiteral("opened ") + url.toString(QUrl::FullyEncoded));
        return true;
    }
};

} // namespace

bool installTestDriver(QorApp &root)
{
    if (qEnvironmentVariable("TELVANA_TEST_HOOKS") != QLatin1String("1"))
        return false;
    auto shown = std::make_shared<QString>(root.navigator()->currentRouteName());
    QObject::connect(&root, &QorApp::routeChanged, &root, [shown](const QString &route) {
        if (route != *shown)
            say(QStringLiteral("route ") + route);
        *shown = route;
    });
    say(QStringLiteral("route ") + root.navigator()->currentRouteName());
    static ReportingOpener opener;
    setDesktopLinkOpener(&opener);
    QCoreApplication::instance()->installEventFilter(new FirstPaintProbe(&root));
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &root);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, &root, [&root, input, buffer] {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input->setEnabled(false);
            return;
        }
        buffer->append(chunk, int(n));
        int end;
        while ((end = buffer->indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(buffer->left(end)).trimmed();
            buffer->remove(0, end + 1);
            if (!line.isEmpty())
                runTestCommand(root, line);
        }
    });
    return true;
}

} // namespace telvana
