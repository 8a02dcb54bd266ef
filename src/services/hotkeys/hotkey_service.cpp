/*
 * Keeps two hotkey slots, one for answering and one for declining or ending a call, each tied to
 * an action from the caller. ensureInitialized must succeed first: until then registering returns
 * false and unregistering leaves the slots alone. A registration empties the slot, stores the
 * action and gives the desktop facility a callback. A press comes back through the matching
 * handler, which reads the settings before it runs the stored action.
 */
#include "services/hotkeys/hotkey_service.h"

#include "app/app_logs.h"

#include <QPointer>
#include <QUuid>

namespace telvana
{

HotkeyService::HotkeyService(SettingsReader settings, std::shared_ptr<GlobalHotkeys> hotkeys, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_hotkeys(std::move(hotkeys))
{
}

QCoro::Task<> HotkeyService::ensureInitialized()
{
    // The second flag turns away a call that arrives while the clearing below is still running.
    if (m_initialized || m_initializing)
        co_return;
    m_initializing = true;
    log.d(this, QStringLiteral("initialization"));
    bool ok = true;
    try {
        // Leftovers of an earlier sign-in.
        m_hotkeys->unregisterAll();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("initialization"), error);
        ok = false;
    }
    // After a caught failure both flags are false, so a later call tries again.
    m_initialized = ok;
    m_initializing = false;
    co_return;
}

QCoro::Task<bool> HotkeyService::registerCallPickupHotkey(Action action)
{
    return registerSlot(m_pickup, 'A', std::move(action), QStringLiteral("registerCallPickupHotkey"),
        &HotkeyService::onCallPickupPressed);
}

QCoro::Task<bool> HotkeyService::registerCallDeclineEndHotkey(Action action)
{
    return registerSlot(m_declineEnd, 'D', std::move(action), QStringLiteral("registerCallDeclineEndHotkey"),
        &HotkeyService::onCallDeclineEndPressed);
}

// slot and name are references, and the callers pass a temporary as name. This holds because a
// QCoro task starts at once and nothing here suspends; a real suspension before the last use of
// name would leave it dangling.
QCoro::Task<bool> HotkeyService::registerSlot(
    Slot &slot, char key, Action action, const QString &name, void (HotkeyService::*onPress)())
{
    log.d(this, name);
    if (!m_initialized) {
        log.w(this, name + QStringLiteral(": not initialized"));
        co_return false;
    }
    // The old combination is released first, because the new registration asks for the same key.
    co_await unregisterSlot(slot,
        name == QStringLiteral("registerCallPickupHotkey") ? QStringLiteral("unregisterCallPickupHotkey")
                                                           : QStringLiteral("unregisterCallDeclineEndHotkey"));
    slot.action = std::move(action);
    HotKey hotKey { QUuid::createUuid().toString(QUuid::WithoutBraces), key };
    slot.hotKey = hotKey;
    // The facility is shared and may outlive this object. The QPointer then becomes null and a
    // late press does nothing.
    QPointer<HotkeyService> self(this);
    const bool registered = m_hotkeys->registerHotkey(hotKey, [self, onPress] {
        if (self)
            (self.data()->*onPress)();
    });
    if (!registered) {
        // Without an identifier the slot counts as unregistered, so no release is attempted later
        // for a key that was never held.
        slot.hotKey.reset();
        log.e(this, name, LogError(QStringLiteral("the desktop refused the key combination")));
        co_return false;
    }
    log.d(this, name + QStringLiteral(": success"));
    co_return true;
}

QCoro::Task<> HotkeyService::unregisterCallPickupHotkey()
{
    return unregisterSlot(m_pickup, QStringLiteral("unregisterCallPickupHotkey"));
}

QCoro::Task<> HotkeyService::unregisterCallDeclineEndHotkey()
{
    return unregisterSlot(m_declineEnd, QStringLiteral("unregisterCallDeclineEndHotkey"));
}

QCoro::Task<> HotkeyService::unregisterSlot(Slot &slot, const QString &name)
{
    log.d(this, name);
    if (!m_initialized)
        co_return;
    // A refused registration leaves its action behind without a hotkey; it is dropped here.
    if (!slot.hotKey) {
        slot.action = nullptr;
        co_return;
    }
    if (m_hotkeys->unregisterHotkey(slot.hotKey->identifier)) {
        slot.hotKey.reset();
        slot.action = nullptr;
    } else {
        // The slot keeps its identifier and action, so a later call can try the release again.
        log.e(this, name, LogError(QStringLiteral("the desktop refused to release the key combination")));
    }
}

QCoro::Task<> HotkeyService::unregisterAll()
{
    log.d(this, QStringLiteral("unregisterAll"));
    // Going slot by slot clears the stored identifiers and actions too, which the facility's own
    // unregisterAll would not do.
    co_await unregisterCallPickupHotkey();
    co_await unregisterCallDeclineEndHotkey();
}

void HotkeyService::onCallPickupPressed()
{
    log.d(this, QStringLiteral("Call pickup hotkey pressed"));
    // A switch that is off does not release the combination: the desktop still delivers the press,
    // and it is only logged.
    if (m_settings().isAcceptCallEnabled) {
        if (m_pickup.action)
            m_pickup.action();
    } else {
        log.d(this, QStringLiteral("Call pickup hotkey is disabled in settings"));
    }
}

void HotkeyService::onCallDeclineEndPressed()
{
    log.d(this, QStringLiteral("Call decline/end hotkey pressed"));
    if (m_settings().isDeclineEndCallEnabled) {
        if (m_declineEnd.action)
            m_declineEnd.action();
    } else {
        log.d(this, QStringLiteral("Call decline/end hotkey is disabled in settings"));
    }
}

} // namespace telvana
