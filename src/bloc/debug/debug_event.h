#pragma once

#include <QString>
#include <variant>

namespace telvana
{

struct LoadPushTokenDebugEvent {
};
struct LoadDevicesDebugEvent {
};
struct CheckPermissionsDebugEvent {
};
// Every change of the registration-server field, with its whole text.
struct UpdateRegistrationServerDebugEvent {
    QString text;
};
// The destination chosen in the save dialog.
struct ExportFileLogDebugEvent {
    QString path;
};
struct EraseFileLogDebugEvent {
};
struct ReloadStateDebugEvent {
};

using DebugEvent = std::variant<LoadPushTokenDebugEvent, LoadDevicesDebugEvent, CheckPermissionsDebugEvent,
    UpdateRegistrationServerDebugEvent, ExportFileLogDebugEvent, EraseFileLogDebugEvent, ReloadStateDebugEvent>;

} // namespace telvana
