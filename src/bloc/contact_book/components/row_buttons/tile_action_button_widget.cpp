/*
 * Builds the one button that ends a contact book row. contactRowButton picks the kind from the
 * mode and the call state, and the constructor then makes the matching tile button as a child and
 * lays it out without margins.
 */
#include "bloc/contact_book/components/row_buttons/tile_action_button_widget.h"

#include "bloc/contact_book/call_actions.h"

#include <QHBoxLayout>

namespace telvana
{

TileActionButton::TileActionButton(Args args, CallActions *calls, QWidget *parent)
    : QWidget(parent)
{
    // A null calls counts as no connected call, which leaves a transfer button disabled.
    const bool connected = calls && calls->activeCallInProgress();
    const RowButtonChoice choice = contactRowButton(
        { args.mode, args.disabled, connected, args.isMe.value_or(false), args.dialogId, args.vrokId });
    m_kind = choice.kind;
    switch (choice.kind) {
    case RowButtonKind::transfer:
        m_button = new TileTransferButton(calls, args.number, choice.enabled, this);
        break;
    case RowButtonKind::transferDialog:
        m_button = new TileTransferDialogButton(
            args.dialogId, args.vrokId, args.fio, args.isMe.value_or(false), args.onDialogTransferred, this);
        break;
    case RowButtonKind::call:
        // For a call, choice.enabled is just !args.disabled, so args.disabled is passed directly.
        m_button = new TileCallButton(
            calls, std::nullopt, args.number, args.disabled, args.mode == ContactBookMode::newCall, args.timers, this);
        break;
    }
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
}

} // namespace telvana
