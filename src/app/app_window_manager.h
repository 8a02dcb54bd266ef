#pragma once

#include "app/app.h"
#include "app/window_options.h"

#include <QObject>
#include <QSize>
#include <optional>

namespace telvana
{

class WindowHost;

// The application's only way to the desktop window: size, limits,
// always-on-top, title, show and focus, close and prevent-close. Every
// operation logs itself and does nothing while the service is not initialised.
class AppWindowManager : public QObject, public App
{
    Q_OBJECT
public:
    explicit AppWindowManager(QObject *parent = nullptr);

    // The window to manage; set by the start-up before initialisation. The
    // host must outlive its use here (or be replaced by nullptr first).
    void setWindowHost(WindowHost *host);
    WindowHost *windowHost() const { return m_host; }

    void setupWindowSize(const WindowOptions &options);
    // From the application settings (appWidth, appHeight, alwaysOnTop).
    template <typename ApplicationSettings> void setupWindowSize(const ApplicationSettings &settings)
    {
        setupWindowSize(WindowOptions { static_cast<double>(settings.appWidth), static_cast<double>(settings.appHeight),
            static_cast<bool>(settings.alwaysOnTop) });
    }

    void show();
    std::optional<QSize> getSize();
    void close();
    void setPreventClose(bool isPreventClose);
    void setAlwaysOnTop(bool isAlwaysOnTop);

Q_SIGNALS:
    // A close request of the window while prevent-close is on.
    void closeRequested();
    // The window's size changed.
    void resized();

protected:
    // Makes the window resizable; fails when no window has been set.
    QCoro::Task<bool> initialization() override;

private:
    bool ready() const;

    WindowHost *m_host = nullptr;
};

// The process-wide window manager.
AppWindowManager &appWindowManager();

} // namespace telvana
