#pragma once

#include "services/hotkeys/global_hotkeys.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

// The two switches of the hotkey settings, read at every press.
struct HotkeySwitches {
    bool isAcceptCallEnabled = true;
    bool isDeclineEndCallEnabled = true;
};

// Ctrl+Shift+A answers, Ctrl+Shift+D declines or ends: registered with the
// desktop for the signed-in session; whether a press acts is decided by the
// settings at the moment of the press.
class HotkeyService : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void()>;
    using SettingsReader = std::function<HotkeySwitches()>;

    explicit HotkeyService(SettingsReader settings,
        std::shared_ptr<GlobalHotkeys> hotkeys = GlobalHotkeys::platformDefault(), QObject *parent = nullptr);

    QCoro::Task<> ensureInitialized();
    bool isInitialized() const { return m_initialized; }

    QCoro::Task<bool> registerCallPickupHotkey(Action action);
    QCoro::Task<bool> registerCallDeclineEndHotkey(Action action);
    QCoro::Task<> unregisterCallPickupHotkey();
    QCoro::Task<> unregisterCallDeclineEndHotkey();
    QCoro::Task<> unregisterAll();

    // Entry of a press; public so that the desktop facility and tests reach it.
    void onCallPickupPressed();
    void onCallDeclineEndPressed();

private:
    struct Slot {
        std::optional<HotKey> hotKey;
        Action action;
    };
    QCoro::Task<bool> registerSlot(
        Slot &slot, char key, Action action, const QString &name, void (HotkeyService::*onPress)());
    QCoro::Task<> unregisterSlot(Slot &slot, const QString &name);

    SettingsReader m_settings;
    std::shared_ptr<GlobalHotkeys> m_hotkeys;
    bool m_initialized = false;
    bool m_initializing = false;
    Slot m_pickup;
    Slot m_declineEnd;
};

} // namespace telvana
