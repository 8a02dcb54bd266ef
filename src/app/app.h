#pragma once

#include <QCoroTask>
#include <QString>

namespace telvana
{

// Base of the process-wide desktop services: a once-only asynchronous
// initialisation and a test whether the service fits the running platform.
//
//   co_await appVersion().ensureInitialized();
//
// A second caller while an initialisation is running returns at once without
// waiting for it. A failed (throwing) or false initialisation leaves the
// service uninitialised, so a later call tries again.
class App
{
public:
    virtual ~App() = default;

    virtual bool isPlatformCompliant() { return true; }

    QCoro::Task<> ensureInitialized();
    virtual QCoro::Task<> dispose();

    bool initialized() const { return m_initialized; }
    bool initializing() const { return m_initializing; }

    // The name of the platform the process runs on ("linux" here).
    static QString runningPlatformName();

protected:
    // The service's own start; its result becomes initialized.
    virtual QCoro::Task<bool> initialization() = 0;

    void setInitialized(bool value) { m_initialized = value; }

private:
    bool m_initialized = false;
    bool m_initializing = false;
};

} // namespace telvana
