/*
 * Reduces application, window and quit events to one lifecycle state and calls the matching
 * callback of each listener when it changes. initialization() connects the Qt signals, the window
 * reports through windowVisibilityChanged(), and both only record their input and call
 * recompute(), which picks the state. didChangeAppLifecycleState() then stores and announces it.
 * Screen changes and memory pressure are only logged and do not affect the state.
 */
#include "app/app_lifecycle.h"

#include "app/app_logs.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

namespace telvana
{

AppLifecycle::AppLifecycle(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<bool> AppLifecycle::initialization()
{
    log.d(this, QStringLiteral("initialization"));
    // A repeated initialisation must not connect the signals again, or every event would be
    // handled twice.
    if (!m_observing) {
        if (auto *app = QCoreApplication::instance()) {
            connect(app, &QCoreApplication::aboutToQuit, this, [this] {
                m_quitting = true;
                recompute();
            });
        }
        if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            m_applicationState = gui->applicationState();
            connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                m_applicationState = state;
                recompute();
            });
            auto watchScreen = [this](QScreen *screen) {
                connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { didChangeMetrics(); });
                connect(screen, &QScreen::geometryChanged, this, [this] { didChangeMetrics(); });
            };
            for (QScreen *screen : gui->screens())
                watchScreen(screen);
            // The lambda is captured by value because this handler runs long after the local
            // watchScreen has gone out of scope.
            connect(gui, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen *screen) {
                watchScreen(screen);
                didChangeMetrics();
            });
            connect(gui, &QGuiApplication::screenRemoved, this, [this] { didChangeMetrics(); });
        }
        m_observing = true;
        // m_observing has to be set first, since recompute() does nothing without it. This call
        // also takes in window events recorded before initialisation.
        recompute();
    }
    co_return true;
}

void AppLifecycle::addListener(const AppLifecycleListener *listener)
{
    log.d(this, QStringLiteral("addListener"));
    // The list holds bare pointers and owns nothing, so a listener must be removed before it is
    // destroyed. One added twice is called twice, and removeListener() takes out one entry at a
    // time.
    if (listener)
        m_listeners.append(listener);
}

void AppLifecycle::removeListener(const AppLifecycleListener *listener)
{
    log.d(this, QStringLiteral("removeListener"));
    m_listeners.removeOne(listener);
}

void AppLifecycle::windowVisibilityChanged(bool visible, bool minimized)
{
    // Until the window has reported once, its visibility is left out of the decision and the
    // application state alone counts.
    m_windowKnown = true;
    m_windowVisible = visible;
    m_windowMinimized = minimized;
    recompute();
}

void AppLifecycle::recompute()
{
    // Window events count once the watcher observes them (after initialisation).
    if (!m_observing)
        return;
    AppLifecycleState next;
    // The order of the tests is the priority. Quitting outranks everything, and a minimised window
    // gives hidden even while Qt still calls the application active; tested the other way round,
    // it would give resumed.
    if (m_quitting)
        next = AppLifecycleState::detached;
    else if (m_applicationState == Qt::ApplicationSuspended)
        next = AppLifecycleState::paused;
    else if ((m_windowKnown && (!m_windowVisible || m_windowMinimized)) || m_applicationState == Qt::ApplicationHidden)
        next = AppLifecycleState::hidden;
    else if (m_applicationState == Qt::ApplicationActive)
        next = AppLifecycleState::resumed;
    else
        next = AppLifecycleState::inactive;
    if (m_state == next)
        return;
    didChangeAppLifecycleState(next);
}

void AppLifecycle::didChangeAppLifecycleState(AppLifecycleState state)
{
    // The state is stored before the callbacks run, so a callback that leads back into recompute()
    // is compared with the new state and does not announce it again.
    m_state = state;
    log.d(this, QStringLiteral("didChangeAppLifecycleState: state:") + appLifecycleStateName(state));
    const auto snapshot = m_listeners;
    for (const AppLifecycleListener *listener : snapshot) {
        // An earlier callback may have removed this listener and destroyed it, so the live list is
        // asked before the pointer is followed.
        if (!m_listeners.contains(listener))
            continue;
        const std::function<void()> *callback = nullptr;
        const char *name = "";
        switch (state) {
        case AppLifecycleState::detached:
            callback = &listener->onDetached;
            name = "onDetached";
            break;
        case AppLifecycleState::resumed:
            callback = &listener->onResumed;
            name = "onResumed";
            break;
        case AppLifecycleState::inactive:
            callback = &listener->onInactive;
            name = "onInactive";
            break;
        case AppLifecycleState::hidden:
            callback = &listener->onHidden;
            name = "onHidden";
            break;
        case AppLifecycleState::paused:
            callback = &listener->onPaused;
            name = "onPaused";
            break;
        }
        if (!callback || !*callback)
            continue;
        try {
            (*callback)();
        } catch (const std::exception &error) {
            log.e(this, QString::fromLatin1(name), error);
        } catch (...) {
            // Everything is caught, since Qt does not support exceptions leaving a slot, and the
            // remaining listeners still have to be called.
            log.e(this, QString::fromLatin1(name), LogError("unknown error"));
        }
    }
}

std::optional<AppLifecycle::MemoryStats> AppLifecycle::readMemoryStats(const QString &statusPath)
{
    QFile status(statusPath);
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    std::optional<qint64> current;
    std::optional<qint64> peak;
    // The text is read whole because files under /proc report a size of zero, which would make a
    // loop on atEnd() stop at once.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        auto kilobytes = [&line](const char *key) -> std::optional<qint64> {
            if (!line.startsWith(key))
                return std::nullopt;
            // For "VmRSS:   2048 kB" the key and unit are cut off, the second trim removes the
            // space left before the unit, and 2048 * 1024 gives 2097152 bytes. A value that is not
            // a number yields nullopt and leaves the earlier result alone.
            QByteArray value = line.mid(static_cast<qsizetype>(qstrlen(key))).trimmed();
            if (value.endsWith("kB"))
                value.chop(2);
            bool ok = false;
            const qint64 number = value.trimmed().toLongLong(&ok);
            return ok ? std::optional<qint64>(number * 1024) : std::nullopt;
        };
        if (auto value = kilobytes("VmRSS:"))
            current = value;
        else if (auto value = kilobytes("VmHWM:"))
            peak = value;
    }
    // Both figures are required; one alone counts as a failed read.
    if (!current || !peak)
        return std::nullopt;
    return MemoryStats { *current, *peak };
}

QString AppLifecycle::readableSize(qint64 bytes)
{
    // Units are powers of 1024, tested from the largest down: 1023 gives "1023 B", 1536 gives
    // "1.50 KB", 2097152 gives "2.00 MB" and 1073741824 gives "1.0 GB", with one decimal only for
    // GB.
    if (bytes >= 1073741824LL)
        return QString::number(static_cast<double>(bytes) / 1073741824.0, 'f', 1) + QStringLiteral(" GB");
    if (bytes >= 1048576LL)
        return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 2) + QStringLiteral(" MB");
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 2) + QStringLiteral(" KB");
}

void AppLifecycle::didHaveMemoryPressure()
{
    const auto stats = readMemoryStats();
    if (!stats) {
        log.e(this, QStringLiteral("didHaveMemoryPressure: failed to get memory stats"));
        return;
    }
    log.d(this,
        QStringLiteral("didHaveMemoryPressure: currentRSS=%1 (%2 bytes), maxRSS=%3 (%4 bytes)")
            .arg(readableSize(stats->currentRss))
            .arg(stats->currentRss)
            .arg(readableSize(stats->maxRss))
            .arg(stats->maxRss));
}

void AppLifecycle::didChangeMetrics()
{
    log.d(this, QStringLiteral("didChangeMetrics"));
}

void AppLifecycle::didChangeAccessibilityFeatures()
{
    log.d(this, QStringLiteral("didChangeAccessibilityFeatures"));
}

AppLifecycle &appLifecycle()
{
    static AppLifecycle instance;
    return instance;
}

} // namespace telvana
