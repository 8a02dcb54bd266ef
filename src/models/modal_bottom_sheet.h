#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace telvana
{

// The arguments of the hand-over sheet of a dialog and of the sheet that adds a phone
// number to an existing client.
struct ModalBottomSheet {
    QString number;
    QPointer<QObject> stateObject; // the state object the sheet reports to
    std::optional<QString> dialogId; // the hand-over sheet only
};

} // namespace telvana
