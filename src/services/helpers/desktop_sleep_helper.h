#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>

namespace telvana
{

// Turns the system's sleep, wake and termination notices into two callbacks:
// logind's PrepareForSleep and PrepareForShutdown signals on the system bus,
// and SIGTERM.
class DesktopSleepHelper : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void()>;

    DesktopSleepHelper(Callback wokeUp, Callback terminateApp, QDBusConnection bus = QDBusConnection::systemBus(),
        QObject *parent = nullptr);
    ~DesktopSleepHelper() override;

    // One notice: "sleep", "woke_up", "terminate_app"; anything else is ignored.
    void handleNotice(const QString &notice);

    bool isListeningToLogind() const { return m_listening; }

private Q_SLOTS:
    void onPrepareForSleep(bool starting);
    void onPrepareForShutdown(bool starting);

private:
    void watchTermination();

    Callback m_wokeUp;
    Callback m_terminateApp;
    QDBusConnection m_bus;
    bool m_listening = false;
};

} // namespace telvana
