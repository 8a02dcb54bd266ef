#pragma once

#include "app/app.h"
#include "app/app_lifecycle_listener.h"
#include "app/app_lifecycle_state.h"
#include "app/lifecycle_listener_registry.h"

#include <QList>
#include <QObject>
#include <optional>

namespace telvana
{

// The application life-cycle watcher: follows the application state and the
// main window's visibility and fans every change of the life-cycle state out
// to the registered listeners, in registration order.
class AppLifecycle : public QObject, public App, public LifecycleListenerRegistry
{
    Q_OBJECT
public:
    explicit AppLifecycle(QObject *parent = nullptr);

    // Appends a record (nothing for nullptr). The record is called by address
    // until it is removed.
    void addListener(const AppLifecycleListener *listener) override;
    void removeListener(const AppLifecycleListener *listener) override;

    // Whether the window is in front and has the focus.
    bool isResumed() const { return m_state == AppLifecycleState::resumed; }
    std::optional<AppLifecycleState> state() const { return m_state; }

    // The main window reports its visibility here (shown, hidden, minimised).
    void windowVisibilityChanged(bool visible, bool minimized);

    // The window events. A new state is fanned out once; a callback that
    // fails is logged and the fan-out goes on with the next record. A record
    // removed during a fan-out is not called any more; one added during a
    // fan-out hears the next change.
    void didChangeAppLifecycleState(AppLifecycleState state);
    void didHaveMemoryPressure();
    void didChangeMetrics();
    void didChangeAccessibilityFeatures();

    // Resident set size now and at its peak, in bytes; nothing when unreadable.
    struct MemoryStats {
        qint64 currentRss = 0;
        qint64 maxRss = 0;
    };
    static std::optional<MemoryStats> readMemoryStats(const QString &statusPath = QStringLiteral("/proc/self/status"));
    // 1023 B, 1.00 KB, 1.00 MB, 1.5 GB.
    static QString readableSize(qint64 bytes);

protected:
    QCoro::Task<bool> initialization() override;

private:
    void recompute();

    QList<const AppLifecycleListener *> m_listeners;
    std::optional<AppLifecycleState> m_state;
    int m_applicationState = -1; // Qt::ApplicationState, -1 while unknown
    bool m_windowKnown = false;
    bool m_windowVisible = false;
    bool m_windowMinimized = false;
    bool m_quitting = false;
    bool m_observing = false;
};

// The process-wide life-cycle watcher.
AppLifecycle &appLifecycle();

} // namespace telvana
