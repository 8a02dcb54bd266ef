#pragma once

#include <QSize>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace telvana
{

// The one desktop window as the window manager drives it. The widgets layer
// implements it (MainWindow); the foundation never sees a widget.
class WindowHost
{
public:
    virtual ~WindowHost() = default;

    virtual bool isFullScreen() const = 0;
    virtual void leaveFullScreen() = 0;
    virtual bool isMaximized() const = 0;
    virtual void unmaximize() = 0;
    virtual bool isMinimized() const = 0;
    virtual void restore() = 0;

    virtual QSize size() const = 0;
    virtual void setSize(const QSize &size) = 0;
    virtual void setMinimumSize(const QSize &size) = 0;
    virtual void setMaximumSize(const QSize &size) = 0;
    virtual void setResizable(bool resizable) = 0;
    virtual void setAlwaysOnTop(bool alwaysOnTop) = 0;
    virtual bool isAlwaysOnTop() const = 0;
    virtual void setTitle(const QString &title) = 0;

    virtual void show() = 0;
    virtual void focus() = 0;
    // Closes the window, whatever the prevent-close setting is.
    virtual void close() = 0;

    // While true, a close request of the window (the title bar's close
    // button, the desktop's close shortcut) calls the close-request handler
    // instead of closing the window.
    virtual void setPreventClose(bool preventClose) = 0;
    virtual void setCloseRequestHandler(std::function<void()> handler) = 0;
    // Called after every change of the window's size (by the user or the program).
    virtual void setResizeHandler(std::function<void()> handler) { Q_UNUSED(handler); }
};

} // namespace telvana
