/*
 * Watches one window through an event filter and turns its resizes into the sizeChanged signal, to
 * which followDisplaySize connects the callers' functions.
 */
#include "ui/painting/display_metrics.h"

#include <QEvent>
#include <QResizeEvent>

namespace telvana
{

DisplayMetrics &DisplayMetrics::instance()
{
    // Never deleted, so it stays valid while other static objects are destroyed at exit.
    static DisplayMetrics *metrics = new DisplayMetrics();
    return *metrics;
}

void DisplayMetrics::setWindow(QWidget *window)
{
    if (m_window == window)
        return;
    // The QPointer is null once the old window is destroyed, so a dead window is not touched.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window) {
        m_window->installEventFilter(this);
        // Announced at once, so followers take over the new window's size without waiting for a
        // resize. Setting a null window emits nothing.
        Q_EMIT sizeChanged(QSizeF(m_window->size()));
    }
}

bool DisplayMetrics::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        Q_EMIT sizeChanged(QSizeF(static_cast<QResizeEvent *>(event)->size()));
    return QObject::eventFilter(watched, event);
}

void followDisplaySize(QObject *context, std::function<void()> apply)
{
    apply();
    QObject::connect(&DisplayMetrics::instance(), &DisplayMetrics::sizeChanged, context, [apply] { apply(); });
}

} // namespace telvana
