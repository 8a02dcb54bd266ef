#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace telvana
{

// One system-wide key combination: a letter key with Control and Shift.
struct HotKey {
    QString identifier; // a fresh UUID per registration
    char key = 'A'; // 'A' .. 'Z'
};

// The desktop's system-wide hotkey facility.
class GlobalHotkeys
{
public:
    virtual ~GlobalHotkeys() = default;
    // False when the desktop refuses (another application holds the combination,
    // no facility in this session).
    virtual bool registerHotkey(const HotKey &hotKey, std::function<void()> onPress) = 0;
    virtual bool unregisterHotkey(const QString &identifier) = 0;
    virtual void unregisterAll() = 0;

    // X11 key grabs where the session is X11; elsewhere a facility that refuses.
    static std::shared_ptr<GlobalHotkeys> platformDefault();
};

} // namespace telvana
