#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <glib-object.h>
#include <memory>
#include <mutex>

namespace telvana::media
{

// Carries what GStreamer's threads report onto the thread of one QObject.
// GStreamer callbacks receive a pointer to a shared relay as their user data;
// post() queues the work onto the target's thread, and detach() (called by the
// owner before it goes away) makes every later post() a no-op, so a streaming
// thread can never reach a dead object.
class GstCallbackRelay
{
public:
    explicit GstCallbackRelay(QObject *target)
        : m_target(target)
    {
    }

    // Queues `work(target)` onto the target's thread; dropped when the target
    // was detached (or is destroyed before the work runs).
    void post(std::function<void(QObject *)> work)
    {
        std::lock_guard lock(m_mutex);
        if (!m_target) {
            return;
        }
        QObject *target = m_target;
        QMetaObject::invokeMethod(
            target, [target, work = std::move(work)] { work(target); }, Qt::QueuedConnection);
    }

    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_target = nullptr;
    }

    // User data for a GStreamer/GLib connection: a heap copy of the shared
    // pointer, released by destroyNotify/closureNotify when the connection ends.
    static gpointer userData(const std::shared_ptr<GstCallbackRelay> &relay)
    {
        return new std::shared_ptr<GstCallbackRelay>(relay);
    }
    static GstCallbackRelay *from(gpointer data)
    {
        return static_cast<std::shared_ptr<GstCallbackRelay> *>(data)->get();
    }
    static void destroyNotify(gpointer data) { delete static_cast<std::shared_ptr<GstCallbackRelay> *>(data); }
    static void closureNotify(gpointer data, GClosure *) { destroyNotify(data); }

private:
    std::mutex m_mutex;
    QObject *m_target;
};

} // namespace telvana::media
