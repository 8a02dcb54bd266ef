#pragma once

#include "services/hotkeys/global_hotkeys.h"

#include <QAbstractNativeEventFilter>
#include <map>
#include <vector>

struct xcb_connection_t;

namespace telvana
{

// Hotkeys as passive key grabs on the X11 root window. Each combination is
// grabbed with and without NumLock and CapsLock so that those locks do not
// hide a press.
class X11GlobalHotkeys : public GlobalHotkeys, public QAbstractNativeEventFilter
{
public:
    X11GlobalHotkeys(xcb_connection_t *connection, unsigned int rootWindow);
    ~X11GlobalHotkeys() override;

    bool registerHotkey(const HotKey &hotKey, std::function<void()> onPress) override;
    bool unregisterHotkey(const QString &identifier) override;
    void unregisterAll() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab {
        unsigned char keycode = 0;
        std::function<void()> onPress;
    };
    bool grab(unsigned char keycode);
    void ungrab(unsigned char keycode);
    unsigned char keycodeFor(char key) const;

    xcb_connection_t *m_connection;
    unsigned int m_root;
    std::map<QString, Grab> m_grabs;
};

} // namespace telvana
