#pragma once

#include "app/window_host.h"

#include <QWidget>
#include <functional>

namespace telvana
{

// The application's one top-level window, driven by appWindowManager through
// the WindowHost interface. It reports its visibility to the life-cycle
// watcher and, while prevent-close is on, turns a close request into a call
// of the close-request handler.
class MainWindow : public QWidget, public WindowHost
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    bool isFullScreen() const override;
    void leaveFullScreen() override;
    bool isMaximized() const override;
    void unmaximize() override;
    bool isMinimized() const override;
    void restore() override;

    QSize size() const override;
    void setSize(const QSize &size) override;
    void setMinimumSize(const QSize &size) override;
    void setMaximumSize(const QSize &size) override;
    void setResizable(bool resizable) override;
    void setAlwaysOnTop(bool alwaysOnTop) override;
    bool isAlwaysOnTop() const override;
    void setTitle(const QString &title) override;

    void show() override;
    void focus() override;
    void close() override;

    void setPreventClose(bool preventClose) override;
    bool preventClose() const { return m_preventClose; }
    void setCloseRequestHandler(std::function<void()> handler) override;
    void setResizeHandler(std::function<void()> handler) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void reportVisibility();

    std::function<void()> m_closeRequestHandler;
    std::function<void()> m_resizeHandler;
    bool m_preventClose = false;
    bool m_forceClose = false;
    bool m_resizable = true;
    bool m_changingFlags = false; // a flag change hides and shows the window: not a life-cycle change
};

} // namespace telvana
