#pragma once

#include "models/messenger_dialog.h"

#include <QList>
#include <QString>
#include <variant>

namespace telvana
{

struct MessengerLoadingState {
    bool operator==(const MessengerLoadingState &) const = default;
};

struct MessengerLoadedState {
    qint64 dialogsWithoutManager = 0; // dialogs waiting in the queue
    QList<MessengerDialog> openedDialogs; // the manager's open dialogs, in the repository's order
    bool isTakingDialog = false;

    bool operator==(const MessengerLoadedState &) const = default;
};

// Any two error states are equal: the same failure twice is shown once.
struct MessengerErrorState {
    QString message;
    bool operator==(const MessengerErrorState &) const { return true; }
};

// The user has no messenger id; final for the signed-in session.
struct MessengerNoVrokIdState {
    qint64 projectId = 0;
    bool operator==(const MessengerNoVrokIdState &) const { return true; }
};

using MessengerState
    = std::variant<MessengerLoadingState, MessengerLoadedState, MessengerErrorState, MessengerNoVrokIdState>;

inline const MessengerLoadedState *loadedMessenger(const MessengerState &state)
{
    return std::get_if<MessengerLoadedState>(&state);
}

// The messenger badge: the queue plus the open dialogs whose last message came from the client.
inline int messengerBadgeCount(qint64 dialogsWithoutManager, const QList<MessengerDialog> &openedDialogs)
{
    qint64 count = dialogsWithoutManager;
    for (const MessengerDialog &dialog : openedDialogs)
        count += dialog.direction == MessengerDialogChatMessageDirection::fromClient ? 1 : 0;
    return static_cast<int>(count);
}

} // namespace telvana
