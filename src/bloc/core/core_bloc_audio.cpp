/*
 * Chooses and tracks the microphone and speaker in use. The init handler reads the devices through
 * the audio repository and prefers the saved ones to the defaults; the change handler compares a
 * fresh reading with the lists kept in the state and picks what to use next. A device picked by
 * the user goes through one shared routine for both directions. The lists stored by one run are
 * the baseline of the next change, so they are stored even when the devices turn out unusable. In
 * that case do-not-disturb is requested as well, through the presence event.
 */
#include "app/detached_task.h"
#include "bloc/core/core_bloc.h"
#include "repositories/audio_device_repository.h"
#include "repositories/settings_repository.h"
#include "services/localization.h"

#include <algorithm>

namespace telvana
{

namespace
{

QString labelsOf(const QList<AudioDevice> &devices)
{
    QStringList labels;
    for (const AudioDevice &d : devices)
        labels << d.label;
    return labels.join(QStringLiteral(", "));
}

// Order does not matter: [A, B] and [B, A] are the same. The size check is needed because the
// search runs only from a to b, and would otherwise find [A] equal to [A, B].
bool sameDevices(const QList<AudioDevice> &a, const QList<AudioDevice> &b)
{
    if (a.size() != b.size())
        return false;
    return std::all_of(a.begin(), a.end(), [&b](const AudioDevice &d) { return b.contains(d); });
}

// The device a change notice leaves in use: the selected one while it is still
// listed, else the default; a device that appeared (one plugged in, also one
// swapped for another) is taken in preference, unless the list only shrank.
std::optional<AudioDevice> deviceInUse(const QList<AudioDevice> &now, const QList<AudioDevice> &before,
    const std::optional<AudioDevice> &selected, const std::optional<AudioDevice> &fallback)
{
    // Both optionals may be empty. An empty result tells the caller to leave the device, the
    // settings and the selection of that direction alone.
    std::optional<AudioDevice> inUse = (selected && now.contains(*selected)) ? selected : fallback;
    // From [A, B] to [A, C] the sizes are equal, so C is returned even when A is selected. From
    // [A, B, C] to [A, D] the list shrank, so D is passed over and A stays. With several new
    // devices the first in list order wins.
    if (now.size() >= before.size()) {
        for (const AudioDevice &d : now) {
            if (!before.contains(d))
                return d;
        }
    }
    return inUse;
}

} // namespace

// ---- Audio devices ----------------------------------------------------------

QCoro::Task<> CoreBloc::_coreInitAudioDeviceEvent(CoreInitAudioDeviceEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("CoreInitAudioDeviceEvent"));
    AudioDeviceRepository &audio = m_repositories.audioDevices;
    // Read one by one, in this order (each assigned after its own wait).
    std::optional<QList<AudioDevice>> readInputs;
    readInputs = co_await audio.getInputDevices();
    std::optional<QList<AudioDevice>> readOutputs;
    readOutputs = co_await audio.getOutputDevices();
    bool usable = false;
    usable = co_await audio.checkAudioDevicesAreAvailable();
    std::optional<AudioDevice> defaultInput;
    defaultInput = co_await audio.getDefaultInputDevice();
    std::optional<AudioDevice> defaultOutput;
    defaultOutput = co_await audio.getDefaultOutputDevice();
    // A list that could not be read counts as empty here, which leads to the unusable branch at
    // the end. The state then holds an empty list and not an absent one, so the change handler has
    // something to compare with.
    const QList<AudioDevice> inputs = readInputs.value_or(QList<AudioDevice>());
    const QList<AudioDevice> outputs = readOutputs.value_or(QList<AudioDevice>());
    if (emitter.isDone())
        co_return;
    log.d(this,
        QStringLiteral("CoreInitAudioDeviceEvent: inputs [%1], outputs [%2], usable %3")
            .arg(labelsOf(inputs), labelsOf(outputs), usable ? QStringLiteral("true") : QStringLiteral("false")));
    CoreState next = state();
    if (!inputs.isEmpty() && !outputs.isEmpty() && usable) {
        const NotificationsAndSoundsSettings saved
            = m_repositories.settings.getSettings().notificationsAndSoundsSettings;
        std::optional<AudioDevice> input = defaultInput;
        // The saved device replaces the default only while it is still listed. With inputs [A, B]
        // and default A, a saved B is switched to, a saved A needs no switch, and a saved C that
        // is not listed leaves A in use.
        if (saved.audioInput && inputs.contains(*saved.audioInput) && saved.audioInput != defaultInput) {
            input = saved.audioInput;
            // The switch is not waited for, so the state may show this device before the call has
            // finished.
            runDetached(audio.setInputDevice(*input), this, QStringLiteral("CoreInitAudioDeviceEvent"));
        }
        std::optional<AudioDevice> output = defaultOutput;
        if (saved.audioOutput && outputs.contains(*saved.audioOutput) && saved.audioOutput != defaultOutput) {
            output = saved.audioOutput;
            runDetached(audio.setOutputDevice(*output), this, QStringLiteral("CoreInitAudioDeviceEvent"));
        }
        // With no earlier selection in the state there is nothing to have changed from, so a first
        // run stays silent. Only a later run that ends on another device notifies.
        if (input && state().selectedAudioInput && *input != *state().selectedAudioInput)
            showNotification(input->label, translate("Your microphone changed to") + QStringLiteral(": "), true);
        if (output && state().selectedAudioOutput && *output != *state().selectedAudioOutput)
            showNotification(
                output->label, translate("Your audio output device changed to") + QStringLiteral(": "), true);
        next.mediaDeviceAccessError = false;
        next.listAudioInputDevices = inputs;
        next.listAudioOutputDevices = outputs;
        next.selectedAudioInput = input;
        next.selectedAudioOutput = output;
        emitter(next);
        co_return;
    }
    // Without working audio the user is put on do-not-disturb. The saved devices are not
    // considered on this path; the defaults are shown, and they may be empty.
    add(UserSetAppStatusCoreEvent { DndStatus() });
    next.mediaDeviceAccessError = true;
    next.listAudioInputDevices = inputs;
    next.listAudioOutputDevices = outputs;
    next.selectedAudioInput = defaultInput;
    next.selectedAudioOutput = defaultOutput;
    emitter(next);
}

QCoro::Task<> CoreBloc::_coreChangeAudioDeviceEvent(CoreChangeAudioDeviceEvent, Emitter emitter)
{
    // The devices are read two seconds after the notice, so the lists show how things stand by
    // then and not at the moment of plugging.
    co_await m_platform.clock->wait(std::chrono::milliseconds(audioChangeDelayMs));
    if (emitter.isDone())
        co_return;
    log.d(this, QStringLiteral("CoreChangeAudiDeviceEvent"));
    AudioDeviceRepository &audio = m_repositories.audioDevices;
    std::optional<QList<AudioDevice>> inputs;
    inputs = co_await audio.getInputDevices();
    std::optional<QList<AudioDevice>> outputs;
    outputs = co_await audio.getOutputDevices();
    bool usable = false;
    usable = co_await audio.checkAudioDevicesAreAvailable();
    std::optional<AudioDevice> defaultInput;
    defaultInput = co_await audio.getDefaultInputDevice();
    std::optional<AudioDevice> defaultOutput;
    defaultOutput = co_await audio.getDefaultOutputDevice();
    if (emitter.isDone())
        co_return;
    // Unlike at init, an unreadable list is an error and not an empty list. The state keeps its
    // last lists, which stay the baseline for the next change.
    if (!inputs || !outputs) {
        log.e(this, QStringLiteral("CoreChangeAudiDeviceEvent"), QStringLiteral("the device lists could not be read"));
        add(CoreSelectAudioDeviceErrorEvent {});
        co_return;
    }
    log.d(this,
        QStringLiteral("CoreChangeAudiDeviceEvent: inputs [%1], outputs [%2]")
            .arg(labelsOf(*inputs), labelsOf(*outputs)));
    // This is a copy, so the references taken into it below stay valid across the later waits,
    // even if another handler emits a new state meanwhile.
    const CoreState current = state();
    // The capture check opens the microphone in use: when that one was pulled
    // out, the check fails although other microphones are there. The default
    // microphone is then tried before the devices count as unusable.
    if (!usable && !inputs->isEmpty() && !outputs->isEmpty() && defaultInput && current.selectedAudioInput
        && !inputs->contains(*current.selectedAudioInput)) {
        log.d(
            this, QStringLiteral("CoreChangeAudiDeviceEvent: the microphone in use is gone, checking the default one"));
        // This switch has to be waited for, since the check that follows depends on which
        // microphone is in use.
        co_await audio.setInputDevice(*defaultInput);
        usable = co_await audio.checkAudioDevicesAreAvailable();
        if (emitter.isDone())
            co_return;
    }
    if (!inputs->isEmpty() && !outputs->isEmpty() && usable) {
        if (!current.listAudioInputDevices || !current.listAudioOutputDevices) {
            log.e(this, QStringLiteral("CoreChangeAudiDeviceEvent"), QStringLiteral("no device lists to compare with"));
            add(CoreSelectAudioDeviceErrorEvent {});
            co_return;
        }
        const QList<AudioDevice> &beforeIn = *current.listAudioInputDevices;
        const QList<AudioDevice> &beforeOut = *current.listAudioOutputDevices;
        // Equal numbers of devices may still hide a device swapped for another:
        // the lists are compared by their members.
        if (sameDevices(*inputs, beforeIn) && sameDevices(*outputs, beforeOut))
            co_return;
        // Example: the selected headset H is pulled out of [H, M], leaving [M]. H is no longer
        // listed, so the default is taken, and as the list shrank no search for a new device is
        // made.
        const std::optional<AudioDevice> input
            = deviceInUse(*inputs, beforeIn, current.selectedAudioInput, defaultInput);
        const std::optional<AudioDevice> output
            = deviceInUse(*outputs, beforeOut, current.selectedAudioOutput, defaultOutput);
        // Both directions are written into one copy of the settings and saved once; the other
        // settings keep their values.
        Settings settings = m_repositories.settings.getSettings();
        if (input) {
            runDetached(audio.setInputDevice(*input), this, QStringLiteral("CoreChangeAudiDeviceEvent"));
            settings.notificationsAndSoundsSettings.audioInput = input;
            // An empty earlier selection counts as different here, so unlike at init the first
            // device to be selected is announced too.
            if (current.selectedAudioInput != input)
                showNotification(input->label, translate("Your microphone changed to") + QStringLiteral(": "), true);
        }
        if (output) {
            runDetached(audio.setOutputDevice(*output), this, QStringLiteral("CoreChangeAudiDeviceEvent"));
            settings.notificationsAndSoundsSettings.audioOutput = output;
            if (current.selectedAudioOutput != output)
                showNotification(
                    output->label, translate("Your audio output device changed to") + QStringLiteral(": "), true);
        }
        co_await m_repositories.settings.setSettings(settings);
        if (emitter.isDone())
            co_return;
        // The state is read again because others may have emitted during the save. Building on the
        // older copy would undo their changes.
        CoreState next = state();
        next.mediaDeviceAccessError = false;
        next.isAudioDevicesListChanged = true;
        next.listAudioInputDevices = *inputs;
        next.listAudioOutputDevices = *outputs;
        if (output)
            next.selectedAudioOutput = output;
        if (input)
            next.selectedAudioInput = input;
        emitter(next);
        co_return;
    }
    // The lists are stored here too, which makes recovery work: after an empty input list,
    // plugging in M gives [M], M is new against the baseline, and it is selected.
    add(UserSetAppStatusCoreEvent { DndStatus() });
    CoreState next = state();
    next.mediaDeviceAccessError = true;
    next.listAudioInputDevices = *inputs;
    next.listAudioOutputDevices = *outputs;
    if (defaultInput)
        next.selectedAudioInput = defaultInput;
    if (defaultOutput)
        next.selectedAudioOutput = defaultOutput;
    emitter(next);
}

QCoro::Task<> CoreBloc::_coreUpdateAudioInputEvent(CoreUpdateAudioInputEvent event, Emitter emitter)
{
    // Not a coroutine itself: it hands back the task of the shared routine. The device is moved
    // into a by-value parameter because the event is gone once this function returns.
    return _updateAudioDevice(
        std::move(event.device), AudioDirection::input, QStringLiteral("_coreUpdateAudioInputEvent"), emitter);
}

QCoro::Task<> CoreBloc::_coreUpdateAudioOutputEvent(CoreUpdateAudioOutputEvent event, Emitter emitter)
{
    return _updateAudioDevice(
        std::move(event.device), AudioDirection::output, QStringLiteral("_coreUpdateAudioOutputEvent"), emitter);
}

QCoro::Task<> CoreBloc::_updateAudioDevice(AudioDevice device, AudioDirection direction, QString where, Emitter emitter)
{
    const bool input = direction == AudioDirection::input;
    log.d(this, where + QStringLiteral(": ") + device.label);
    try {
        // The switch comes before the save, so a device that could not be switched to is not
        // remembered in the settings.
        if (input)
            co_await m_repositories.audioDevices.setInputDevice(device);
        else
            co_await m_repositories.audioDevices.setOutputDevice(device);
        Settings settings = m_repositories.settings.getSettings();
        // A reference into the local copy: the assignment below changes what setSettings() is
        // given.
        NotificationsAndSoundsSettings &saved = settings.notificationsAndSoundsSettings;
        (input ? saved.audioInput : saved.audioOutput) = device;
        co_await m_repositories.settings.setSettings(settings);
    } catch (const std::exception &error) {
        log.e(this, where, error);
        // The user is told by the handler of this event. The return skips the emit, so the state
        // goes on showing the former device.
        add(CoreSelectAudioDeviceErrorEvent {});
        co_return;
    }
    CoreState next = state();
    (input ? next.selectedAudioInput : next.selectedAudioOutput) = device;
    emitter(next);
}

QCoro::Task<> CoreBloc::_coreSelectAudioDeviceErrorEvent(CoreSelectAudioDeviceErrorEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_coreSelectAudioDeviceErrorEvent"));
    emitter.presentation(CorePresentationSelectAudioDeviceError {});
    co_return;
}

// Refreshes the access flag alone. The lists and selections stay as they are, and unlike the init
// and change handlers it does not request do-not-disturb when the check fails.
QCoro::Task<> CoreBloc::_coreCheckAudioDevicesAreAvailable(CoreCheckAudioDevicesAreAvailable, Emitter emitter)
{
    const bool usable = co_await m_repositories.audioDevices.checkAudioDevicesAreAvailable();
    CoreState next = state();
    next.mediaDeviceAccessError = !usable;
    emitter(next);
}

} // namespace telvana
