/*
 * Times a program's first frame as the X server reports it, over a separate connection. The
 * constructor connects and subscribes to the root window, start() clears old events and runs run()
 * on a thread, and waitMs() polls the atomic result that thread stores. start(), waitMs() and the
 * destructor join the worker before they go on, so two threads do not use the connection at once.
 */
#include "first_damage.h"

#include <cstdlib>
#include <poll.h>
#include <set>
#include <xcb/damage.h>
#include <xcb/xcb.h>

FirstDamageWatch::FirstDamageWatch()
{
    if (!std::getenv("DISPLAY"))
        return;
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the object still has to be released.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!damage || !damage->present) {
        xcb_disconnect(connection);
        return;
    }
    // DAMAGE expects a client to negotiate its version before other requests; the reply itself is
    // not needed.
    xcb_damage_query_version_reply_t *version
        = xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr);
    std::free(version);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The display name may select a screen: with ":0.1" the loop steps once, to the second root
    // window.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    // The server assigns extension event numbers at run time, so the notify code is an offset from
    // the reported base.
    m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    // Stored last, so available() is true only once the whole set-up has succeeded.
    m_connection = connection;
}

FirstDamageWatch::~FirstDamageWatch()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_connection)
        xcb_disconnect(m_connection);
}

void FirstDamageWatch::start(std::chrono::steady_clock::time_point origin)
{
    if (!m_connection)
        return;
    if (m_thread.joinable()) {
        m_stop = true;
        m_thread.join();
    }
    // Whatever the server reported before this start belongs to no one measured.
    while (xcb_generic_event_t *stale = xcb_poll_for_event(m_connection))
        std::free(stale);
    m_origin = origin;
    m_resultMs = -1;
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

double FirstDamageWatch::waitMs(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_resultMs < 0 && !m_stop && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The result is read after the join, so a frame caught while stopping still counts.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_resultMs;
}

void FirstDamageWatch::run()
{
    std::set<xcb_window_t> watched;
    xcb_window_t mapped = XCB_NONE;
    pollfd fd { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
    while (!m_stop) {
        xcb_generic_event_t *event = xcb_poll_for_event(m_connection);
        if (!event) {
            if (xcb_connection_has_error(m_connection))
                return;
            // The 5 ms limit bounds how long an idle worker takes to notice m_stop.
            poll(&fd, 1, 5);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing types.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            // Watched from its creation, so that no frame slips by before the map.
            const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
            // Override-redirect windows, such as menus and tooltips, are not taken for the
            // program's main window.
            if (created->parent == m_root && !created->override_redirect) {
                xcb_damage_create(
                    m_connection, xcb_generate_id(m_connection), created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(m_connection);
                watched.insert(created->window);
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (mapped == XCB_NONE && watched.count(map->window))
                mapped = map->window;
        } else if (type == m_damageEvent) {
            const auto *damage = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            if (mapped != XCB_NONE && damage->drawable == mapped) {
                m_resultMs = std::chrono::duration<double, std::milli>(now - m_origin).count();
                std::free(event);
                return;
            }
        }
        std::free(event);
    }
}
