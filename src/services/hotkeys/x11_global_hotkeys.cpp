/*
 * Claims key combinations with X11 key grabs on the root window and turns the key presses they
 * deliver into calls of the registered actions. platformDefault chooses this facility when Qt runs
 * on X11 and installs it as a native event filter; otherwise it returns one that refuses.
 * Registering maps the letter to a keycode, grabs it and records it by identifier, and the filter
 * later finds the record by keycode. The destructor still sends requests, so the connection must
 * outlive the object.
 */
#include "services/hotkeys/x11_global_hotkeys.h"

#include "app/app_logs.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace telvana
{

namespace
{

// X11 matches the modifiers of a grab exactly, so a grab for Control and Shift alone would miss
// the key while CapsLock or NumLock is on. The variants below cover both locks, singly and
// together.
constexpr uint16_t kModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
// CapsLock and NumLock (Mod2 on every common layout).
constexpr uint16_t kLockVariants[] = { 0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 };
// The lock bits are left out so that they cannot spoil the comparison in the event filter, while
// Mod1 and Mod4 are included so that holding one of them makes it fail.
constexpr uint16_t kRelevantState = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

class RefusingHotkeys : public GlobalHotkeys
{
public:
    bool registerHotkey(const HotKey &, std::function<void()>) override
    {
        log.w("GlobalHotkeys", QStringLiteral("registerHotkey: system-wide hotkeys need an X11 session"));
        return false;
    }
    // Nothing is ever held here, so a release counts as done and the caller sees no failure.
    bool unregisterHotkey(const QString &) override { return true; }
    void unregisterAll() override { }
};

} // namespace

std::shared_ptr<GlobalHotkeys> GlobalHotkeys::platformDefault()
{
    // The weak pointer lets callers share one facility without keeping it alive: it goes away with
    // its last owner, and the next call makes a new one.
    static std::weak_ptr<GlobalHotkeys> shared;
    if (auto existing = shared.lock())
        return existing;
    std::shared_ptr<GlobalHotkeys> made;
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // Null without a QGuiApplication or when Qt runs on another platform such as Wayland; both
    // cases lead to the refusing facility.
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) {
        xcb_connection_t *connection = x11->connection();
        const xcb_setup_t *setup = xcb_get_setup(connection);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
        auto hotkeys = std::make_shared<X11GlobalHotkeys>(connection, screen->root);
        app->installNativeEventFilter(hotkeys.get());
        made = hotkeys;
    } else {
        made = std::make_shared<RefusingHotkeys>();
    }
    shared = made;
    return made;
}

X11GlobalHotkeys::X11GlobalHotkeys(xcb_connection_t *connection, unsigned int rootWindow)
    : m_connection(connection)
    , m_root(rootWindow)
{
}

X11GlobalHotkeys::~X11GlobalHotkeys()
{
    // The application object may already be gone at this point, and then there is no filter to
    // remove.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    unregisterAll();
}

unsigned char X11GlobalHotkeys::keycodeFor(char key) const
{
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_connection);
    if (!symbols)
        return 0;
    // Latin letters: the keysym of a lower-case letter is its ASCII code.
    const xcb_keysym_t keysym = static_cast<xcb_keysym_t>(key - 'A' + 'a');
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    // Only the first keycode of the list is used. 0 means that no key was found; it cannot be a
    // real key, since X11 keycodes start at 8.
    unsigned char code = codes ? codes[0] : 0;
    // The caller owns the list xcb returns, and free accepts null.
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

bool X11GlobalHotkeys::grab(unsigned char keycode)
{
    bool ok = true;
    std::vector<xcb_void_cookie_t> cookies;
    // The requests for all variants are sent before the first check, so they do not each wait for
    // their own round trip to the server.
    for (uint16_t lock : kLockVariants)
        cookies.push_back(xcb_grab_key_checked(
            m_connection, 1, m_root, kModifiers | lock, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    // The loop goes on after an error so that every cookie is checked and every error freed. An
    // error typically means that another client holds the combination.
    for (auto cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            ok = false;
            std::free(error);
        }
    }
    // The key is held under all lock states or none, so a partial success is undone.
    if (!ok)
        ungrab(keycode);
    return ok;
}

void X11GlobalHotkeys::ungrab(unsigned char keycode)
{
    for (uint16_t lock : kLockVariants)
        xcb_ungrab_key(m_connection, keycode, m_root, kModifiers | lock);
    // These requests wait for no reply, so without the flush they could stay in the output buffer
    // and the key would remain grabbed.
    xcb_flush(m_connection);
}

bool X11GlobalHotkeys::registerHotkey(const HotKey &hotKey, std::function<void()> onPress)
{
    const unsigned char keycode = keycodeFor(hotKey.key);
    if (keycode == 0)
        return false;
    if (!grab(keycode))
        return false;
    // Recorded only after the grab succeeded, so a refused key never gets an entry.
    m_grabs[hotKey.identifier] = Grab { keycode, std::move(onPress) };
    return true;
}

bool X11GlobalHotkeys::unregisterHotkey(const QString &identifier)
{
    auto it = m_grabs.find(identifier);
    if (it == m_grabs.end())
        return true;
    ungrab(it->second.keycode);
    m_grabs.erase(it);
    return true;
}

void X11GlobalHotkeys::unregisterAll()
{
    for (const auto &[id, grab] : m_grabs)
        ungrab(grab.keycode);
    m_grabs.clear();
}

bool X11GlobalHotkeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks an event sent by a client through SendEvent and is not part of the event
    // type, so it is masked out.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    // Control and Shift with NumLock on passes this test; with Mod1 held as well it does not.
    if ((press->state & kRelevantState) != kModifiers)
        return false;
    for (const auto &[id, grab] : m_grabs) {
        if (grab.keycode == press->detail) {
            auto action = grab.onPress; // the action may unregister itself
            if (action)
                action();
            // Returning right after the call keeps the loop from stepping through a map the action
            // may have changed, and true stops Qt from processing the event further.
            return true;
        }
    }
    return false;
}

} // namespace telvana
