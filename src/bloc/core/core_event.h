/*
 * Defines the messages that drive the core state object and those it passes on to the messenger,
 * as plain value structs gathered in two variants. CoreEvent carries the inputs, among them the
 * underscore-prefixed ones that wrap server events, the presence re-send and hotkeys.
 * CoreStreamEvent carries the outputs, which CoreEventStream hands to its subscribers. A new kind
 * needs both its struct and an entry in the matching variant before it can be sent.
 */
#pragma once

#include "bloc/core/core_state.h"
#include "models/app_status.h"
#include "models/audio_device.h"
#include "models/custom_status.h"
#include "models/messenger_dialog.h"
#include "models/messenger_wss_dialog_chat.h"

#include <QList>
#include <QSize>
#include <QString>
#include <optional>
#include <variant>

namespace telvana
{

// The events of the core state object.
struct NavigatePageCoreEvent {
    // 2 is the Dialer's position in the CoreNavigationMenu table. This struct is also the first
    // alternative of CoreEvent, so a default-constructed CoreEvent means "go to tab 2".
    int index = 2;
};
struct InternetAvailableEvent {
};
struct InternetNotAvailableEvent {
};
struct NewerVersionIsAvailableEvent {
    // none is the one severity for which coreBanners shows no version banner.
    NewVersionSeverity severity = NewVersionSeverity::none;
};
struct UserSetAppStatusCoreEvent {
    AppStatus status;
};
// Without a count the dialogs are counted anew from the service.
struct DialogsWSSCoreEvent {
    std::optional<int> count;
};
struct CloseAppEvent {
};
struct CancelCloseAppEvent {
};
struct ConfirmCloseAppEvent {
};
struct CheckProjectStatusEvent {
};
struct SetQORCallStatisticRedisEvent {
};
struct ApplyAppSettingsEvent {
};
struct CheckVersionEvent {
};
struct CoreSaveSettingsToCloudEvent {
    bool showSuccessMessage = false;
};
struct CoreChangeCurrentPageEvent {
    // No value and an empty string are different states here, so test the optional before reading
    // the name.
    std::optional<QString> pageName;
};
struct CoreSetCurrentCallViewRouteEvent {
    QString route;
};
struct CoreChangeAudioDeviceEvent {
};
struct CoreInitAudioDeviceEvent {
};
struct CoreUpdateAudioInputEvent {
    AudioDevice device;
};
struct CoreUpdateAudioOutputEvent {
    AudioDevice device;
};
struct CoreSelectAudioDeviceErrorEvent {
};
struct CoreSetSpeakerAudioDeviceEvent {
    bool speaker = false;
};
struct CoreCheckAudioDevicesAreAvailable {
};
struct CoreScreenSizeChangedEvent {
    // A default QSize is -1 by -1 and invalid, not 0 by 0.
    QSize size;
};
struct CoreCheckInternetConnectionEvent {
};
struct CheckAppPermissionsCoreEvent {
};
struct CoreRequestNotificationsSettingsEvent {
};
struct CoreRequestUseFullScreenEvent {
};
// Without a list the statuses are fetched through the status cache.
struct CoreGetStatusesEvent {
    // An empty list still counts as a list: only an unset optional asks for the fetch.
    std::optional<QList<CustomStatus>> customStatuses;
};
struct CoreFilterCustomStatusesEvent {
    QString query;
};
struct _CoreCustomStatusErrorEvent {
};

// Server events and the presence re-send, run as events of their own so that
// closing the state object waits for their service calls.
struct _CoreDialogServerEvent {
    // One struct serves all four kinds, so the reader has to switch on kind before it looks at the
    // other fields.
    enum class Kind { newDialog, taken, closed, message };
    Kind kind = Kind::newDialog;
    QString dialogId;
    bool isAutoClosedByTimeout = false;
    // Unset by default, so check it before use even when kind is message.
    std::optional<MessengerWSSDialogChat> chat;
};
struct _CoreContactsSyncedEvent {
};
struct _CoreResendStatusEvent {
};
// A hotkey acted: its translated message goes out as a presentation event.
struct _CoreHotkeyActionEvent {
    QString message;
};

using CoreEvent = std::variant<NavigatePageCoreEvent, InternetAvailableEvent, InternetNotAvailableEvent,
    NewerVersionIsAvailableEvent, UserSetAppStatusCoreEvent, DialogsWSSCoreEvent, CloseAppEvent, CancelCloseAppEvent,
    ConfirmCloseAppEvent, CheckProjectStatusEvent, SetQORCallStatisticRedisEvent, ApplyAppSettingsEvent,
    CheckVersionEvent, CoreSaveSettingsToCloudEvent, CoreChangeCurrentPageEvent, CoreSetCurrentCallViewRouteEvent,
    CoreChangeAudioDeviceEvent, CoreInitAudioDeviceEvent, CoreUpdateAudioInputEvent, CoreUpdateAudioOutputEvent,
    CoreSelectAudioDeviceErrorEvent, CoreSetSpeakerAudioDeviceEvent, CoreCheckAudioDevicesAreAvailable,
    CoreScreenSizeChangedEvent, CoreCheckInternetConnectionEvent, CheckAppPermissionsCoreEvent,
    CoreRequestNotificationsSettingsEvent, CoreRequestUseFullScreenEvent, CoreGetStatusesEvent,
    CoreFilterCustomStatusesEvent, _CoreCustomStatusErrorEvent, _CoreDialogServerEvent, _CoreContactsSyncedEvent,
    _CoreResendStatusEvent, _CoreHotkeyActionEvent>;

// The core-event stream: server events re-broadcast to the messenger, each
// with one fresh fetch of the messenger counts.
struct NewDialogNotificationWSSCoreEvent {
    qint64 dialogsWithoutManager = 0;
    // Compares member by member. As every alternative has this operator, whole CoreStreamEvent
    // values can be compared too: first by alternative, then by content.
    bool operator==(const NewDialogNotificationWSSCoreEvent &) const = default;
};
struct DialogTakenNotificationWSSCoreEvent {
    qint64 dialogsWithoutManager = 0;
    QList<MessengerDialog> openedDialogs;
    bool operator==(const DialogTakenNotificationWSSCoreEvent &) const = default;
};
struct DialogClosedNotificationWSSCoreEvent {
    qint64 dialogsWithoutManager = 0;
    QList<MessengerDialog> openedDialogs;
    bool operator==(const DialogClosedNotificationWSSCoreEvent &) const = default;
};
struct DialogAutoClosedNotificationWSSCoreEvent {
    qint64 dialogsWithoutManager = 0;
    QList<MessengerDialog> openedDialogs;
    // Only the timeout variant names its dialog; the other fields match those of
    // DialogClosedNotificationWSSCoreEvent.
    QString dialogId;
    bool operator==(const DialogAutoClosedNotificationWSSCoreEvent &) const = default;
};
struct ChatMessageWSSCoreEvent {
    qint64 dialogsWithoutManager = 0;
    QList<MessengerDialog> openedDialogs;
    // Held by value, but CoreEventStream lends subscribers the event only while put() runs, so a
    // subscriber that needs the chat later must copy it.
    MessengerWSSDialogChat chat;
    bool operator==(const ChatMessageWSSCoreEvent &) const = default;
};

using CoreStreamEvent = std::variant<NewDialogNotificationWSSCoreEvent, DialogTakenNotificationWSSCoreEvent,
    DialogClosedNotificationWSSCoreEvent, DialogAutoClosedNotificationWSSCoreEvent, ChatMessageWSSCoreEvent>;

} // namespace telvana
