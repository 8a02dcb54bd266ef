#pragma once

#include "bloc/contact_book/components/row_buttons/contact_row_buttons_widget.h"
#include "bloc/contact_book/contact_book_modes.h"

#include <QWidget>

namespace telvana
{

// The button at the end of a contact book row, chosen by the book's mode:
// blind transfer (enabled only while the active call is connected and the row
// is not disabled), dialog hand-over, or a call (closing the new-call sheet
// after it). The telephony state is read when the row is built.
class TileActionButton : public QWidget
{
    Q_OBJECT
public:
    struct Args {
        QString number; // an extension number
        ContactBookMode mode = ContactBookMode::isMain;
        std::optional<bool> isMe;
        bool disabled = false;
        std::optional<QString> dialogId;
        std::optional<QString> vrokId;
        std::optional<QString> fio;
        TileTransferDialogButton::OnTransfer onDialogTransferred;
        TimerFactory timers;
    };

    TileActionButton(Args args, CallActions *calls, QWidget *parent = nullptr);

    RowButtonKind kind() const { return m_kind; }
    TileIconButton *button() const { return m_button; }

private:
    RowButtonKind m_kind;
    TileIconButton *m_button;
};

} // namespace telvana
