/*
 * Brings logind's D-Bus signals and SIGTERM together in handleNotice(), which runs the matching
 * callback. The D-Bus slots translate their flag into a notice. SIGTERM takes a longer way: the
 * signal handler writes a byte into a socket pair, a notifier in the event loop reads it, and each
 * helper still alive gets "terminate_app". The socket pair, the handler and the list of helpers
 * are shared by the whole process and set up by the first helper.
 */
#include "services/helpers/desktop_sleep_helper.h"

#include "app/app_logs.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace telvana
{

namespace
{

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

// SIGTERM reaches the event loop through a socket pair and goes to every live helper.
int g_termPipe[2] = { -1, -1 };
// Helpers do not remove themselves: a destroyed one turns into a null entry, which is swept out at
// the next SIGTERM.
QList<QPointer<DesktopSleepHelper>> g_helpers;

// Runs in signal context, where only async-signal-safe calls such as write are allowed: no Qt
// calls, logging or allocation here.
void onTermSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(g_termPipe[0], &byte, 1);
}

} // namespace

DesktopSleepHelper::DesktopSleepHelper(Callback wokeUp, Callback terminateApp, QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_wokeUp(std::move(wokeUp))
    , m_terminateApp(std::move(terminateApp))
    , m_bus(std::move(bus))
{
    if (m_bus.isConnected()) {
        const bool sleep = m_bus.connect(kLogindService, kLogindPath, kLogindManager, QStringLiteral("PrepareForSleep"),
            this, SLOT(onPrepareForSleep(bool)));
        const bool shutdown = m_bus.connect(kLogindService, kLogindPath, kLogindManager,
            QStringLiteral("PrepareForShutdown"), this, SLOT(onPrepareForShutdown(bool)));
        // One signal alone does not count as listening; both connections must succeed.
        m_listening = sleep && shutdown;
    }
    if (!m_listening)
        log.w(this, QStringLiteral("constructor: no sleep and wake notices (login manager not reachable)"));
    watchTermination();
}

DesktopSleepHelper::~DesktopSleepHelper() = default;

void DesktopSleepHelper::watchTermination()
{
    g_helpers.append(QPointer<DesktopSleepHelper>(this));
    if (g_termPipe[0] >= 0)
        return; // one process-wide handler
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_termPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onTermSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    // Owned by the application and not by this helper, so SIGTERM is still handled after the
    // helper that set it up is gone.
    auto *notifier = new QSocketNotifier(g_termPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] auto read = ::read(g_termPipe[1], &byte, 1);
        g_helpers.removeAll(nullptr);
        // The handler has replaced SIGTERM's default action, so without a helper the process must
        // be ended here.
        if (g_helpers.isEmpty()) {
            QCoreApplication::quit();
            return;
        }
        // A callback may create a helper, which appends to g_helpers; the copy keeps this loop
        // valid. The null test skips a helper destroyed by an earlier callback.
        const auto helpers = g_helpers;
        for (const auto &helper : helpers) {
            if (helper)
                helper->handleNotice(QStringLiteral("terminate_app"));
        }
    });
}

void DesktopSleepHelper::handleNotice(const QString &notice)
{
    log.d(this, QStringLiteral("notice: ") + notice);
    if (notice == QStringLiteral("woke_up")) {
        if (m_wokeUp)
            m_wokeUp();
    } else if (notice == QStringLiteral("terminate_app")) {
        if (m_terminateApp)
            m_terminateApp();
        else
            QCoreApplication::quit();
    }
}

void DesktopSleepHelper::onPrepareForSleep(bool starting)
{
    // "sleep" has no callback; handleNotice() only logs it.
    handleNotice(starting ? QStringLiteral("sleep") : QStringLiteral("woke_up"));
}

void DesktopSleepHelper::onPrepareForShutdown(bool starting)
{
    if (starting)
        handleNotice(QStringLiteral("terminate_app"));
}

} // namespace telvana
