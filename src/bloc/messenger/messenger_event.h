/*
 * Carries requests and news to the messenger bloc as plain value structs, gathered in one variant
 * and handled by type. The list view sends the ones for loading, taking, opening, closing and
 * transferring a dialog; others bring the open dialogs, the queue count or both as values. The
 * structs share no base, so a new event needs its own struct and an entry in the variant.
 */
#pragma once

#include "models/messenger_dialog.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace telvana
{

// Both fields empty: fetch through the caches; both given: show them as they are.
struct MessengerLoadEvent {
    // A default-made event leaves both empty; the error page's reload button sends it that way.
    std::optional<QList<MessengerDialog>> openedDialogs;
    std::optional<qint64> dialogsWithoutManager;
};
struct MessengerGetFreeDialogEvent {
};
struct MessengerOpenDialogChatEvent {
    QString dialogId;
};
struct MessengerCloseDialogEvent {
    QString dialogId;
};
// The view fills this by position: dialog, colleague, text. With three QString fields, a changed
// order would still compile and put the text where an id belongs.
struct MessengerTransferDialogEvent {
    QString dialogId;
    QString toManagerId;
    QString message;
};
struct MessengerRemoveDialogHandlerEvent {
    QString dialogId;
    bool success = false;
};
struct MessengerNoVrokIdEvent {
    qint64 projectId = 0;
};
struct MessengerDeferredUpdateDialogsWithoutManager {
    qint64 dialogsWithoutManager = 0;
};
struct MessengerDeferredUpdateOpenedDialogs {
    QList<MessengerDialog> openedDialogs;
};
struct MessengerUpdateDialogsWithoutManagerEvent {
    qint64 dialogsWithoutManager = 0;
};
struct MessengerGetFreeDialogWSSEvent {
    QList<MessengerDialog> openedDialogs;
    qint64 dialogsWithoutManager = 0;
};
struct MessengerCloseDialogWSSEvent {
    QList<MessengerDialog> openedDialogs;
    qint64 dialogsWithoutManager = 0;
};
struct MessengerDialogAutoClosedWSSEvent {
    QList<MessengerDialog> openedDialogs;
    QString dialogId;
};
struct MessengerChatMessageWSSEvent {
    QList<MessengerDialog> openedDialogs;
    qint64 dialogsWithoutManager = 0;
};

using MessengerEvent = std::variant<MessengerLoadEvent, MessengerGetFreeDialogEvent, MessengerOpenDialogChatEvent,
    MessengerCloseDialogEvent, MessengerTransferDialogEvent, MessengerRemoveDialogHandlerEvent, MessengerNoVrokIdEvent,
    MessengerDeferredUpdateDialogsWithoutManager, MessengerDeferredUpdateOpenedDialogs,
    MessengerUpdateDialogsWithoutManagerEvent, MessengerGetFreeDialogWSSEvent, MessengerCloseDialogWSSEvent,
    MessengerDialogAutoClosedWSSEvent, MessengerChatMessageWSSEvent>;

} // namespace telvana
