/*
 * Implements the window-control interface on a plain QWidget, mostly by passing calls on to Qt.
 * Close requests go through closeEvent(), where two flags decide whether the window closes or the
 * handler is asked. Show, hide and window-state events meet in reportVisibility(), which tells the
 * life-cycle watcher unless a flag change is under way.
 */
#include "ui/main_window.h"

#include "app/app_lifecycle.h"

#include <QCloseEvent>
#include <QEvent>
#include <QResizeEvent>

namespace telvana
{

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent)
{
}

bool MainWindow::isFullScreen() const
{
    // The QWidget:: qualifier is needed: without it the method would call itself. The same holds
    // for the other methods here that share a QWidget name.
    return QWidget::isFullScreen();
}

void MainWindow::leaveFullScreen()
{
    // Clears this one state bit and keeps the others, so a window that was also maximized stays
    // maximized.
    setWindowState(windowState() & ~Qt::WindowFullScreen);
}

bool MainWindow::isMaximized() const
{
    return QWidget::isMaximized();
}

void MainWindow::unmaximize()
{
    setWindowState(windowState() & ~Qt::WindowMaximized);
}

bool MainWindow::isMinimized() const
{
    return QWidget::isMinimized();
}

void MainWindow::restore()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
}

QSize MainWindow::size() const
{
    return QWidget::size();
}

void MainWindow::setSize(const QSize &size)
{
    resize(size);
}

void MainWindow::setMinimumSize(const QSize &size)
{
    QWidget::setMinimumSize(size);
}

void MainWindow::setMaximumSize(const QSize &size)
{
    QWidget::setMaximumSize(size);
}

void MainWindow::setResizable(bool resizable)
{
    m_resizable = resizable;
    if (!resizable)
        setFixedSize(QWidget::size());
}

void MainWindow::setAlwaysOnTop(bool alwaysOnTop)
{
    // Returning early spares the window a needless hide and show.
    if (isAlwaysOnTop() == alwaysOnTop)
        return;
    // Changing the window flags hides a shown window: show it again.
    const bool wasVisible = isVisible();
    // Setting the flag hides the window and show() brings it back; the events of both would be
    // reported as visibility changes. They are muted, and one report follows with the final state.
    m_changingFlags = true;
    setWindowFlag(Qt::WindowStaysOnTopHint, alwaysOnTop);
    if (wasVisible)
        QWidget::show();
    m_changingFlags = false;
    reportVisibility();
}

bool MainWindow::isAlwaysOnTop() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void MainWindow::setTitle(const QString &title)
{
    setWindowTitle(title);
}

void MainWindow::show()
{
    QWidget::show();
}

void MainWindow::focus()
{
    raise();
    activateWindow();
}

void MainWindow::close()
{
    // QWidget::close() delivers the close event before it returns, so the flag covers this call
    // alone. Later requests from the user are held back again.
    m_forceClose = true;
    QWidget::close();
    m_forceClose = false;
}

void MainWindow::setPreventClose(bool preventClose)
{
    m_preventClose = preventClose;
}

void MainWindow::setCloseRequestHandler(std::function<void()> handler)
{
    m_closeRequestHandler = std::move(handler);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_preventClose && !m_forceClose) {
        // An ignored close event keeps the window open; the handler can then call close() to get
        // past the check.
        event->ignore();
        if (m_closeRequestHandler)
            m_closeRequestHandler();
        return;
    }
    QWidget::closeEvent(event);
}

void MainWindow::setResizeHandler(std::function<void()> handler)
{
    m_resizeHandler = std::move(handler);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_resizeHandler)
        m_resizeHandler();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reportVisibility();
}

void MainWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    reportVisibility();
}

void MainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Minimizing changes the window state without a need for a hide event, so it is reported from
    // here.
    if (event->type() == QEvent::WindowStateChange)
        reportVisibility();
}

void MainWindow::reportVisibility()
{
    if (m_changingFlags)
        return;
    appLifecycle().windowVisibilityChanged(isVisible(), QWidget::isMinimized());
}

} // namespace telvana
