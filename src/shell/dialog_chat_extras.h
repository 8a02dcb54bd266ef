#pragma once

#include "bloc/messenger_dialog_chat/components/dialog_header_widget.h"
#include "bloc/messenger_dialog_chat/components/dialog_strip_rules.h"
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_view.h"
#include "models/transfer_dialog.h"

#include <functional>
#include <optional>

namespace telvana
{

class CallActions;
class ContactBookBloc;
class MessengerView;
class RepositoryRegistry;
class VoIPBloc;

// What the extras of a dialog's chat reach: the application's repositories
// (insight page, client editor), the telephony, the shared contact book (the
// add-to-existing and hand-over sheets) and where calls are shown.
struct DialogChatExtrasDeps {
    RepositoryRegistry *registry = nullptr;
    VoIPBloc *voip = nullptr;
    CallActions *calls = nullptr;
    ContactBookBloc *book = nullptr;
    std::function<void(const QString &number)> openCallScreen;
    // The SMS chat with a phone and the client's visitor id (a client's
    // "SMS"; the id may be empty); empty: none.
    std::function<void(const QString &phone, const QString &googleClientId)> openSms;
    // The SMS chat's hand-over to a colleague (the dialog list's transfer); empty: none.
    std::function<void(const MessengerPopResult &result)> smsHandOver;
    // The hand-over sheet over `context`; `closed` gets the colleague and the
    // message, or nothing. Empty: the contact book's "Transfer dialog" sheet.
    std::function<void(QWidget *context, const ModalBottomSheet &sheet,
        std::function<void(const std::optional<TransferDialog> &)> closed)>
        transferSheet;
};

// The strip choice of a dialog's state: none unless loaded.
DialogStripInputs dialogStripInputs(
    const MessengerDialogState &state, const MessengerDialogArgs &args, bool crmStripOn);
// The actions menu's inputs of a dialog's state (empty phone unless loaded).
DialogMenuInputs dialogMenuInputs(const MessengerDialogState &state, const MessengerDialogArgs &args);
// The title block's inputs of a dialog's state.
DialogTitleInputs dialogTitleInputs(const MessengerDialogState &state, const MessengerDialogArgs &args);

// Where the actions of one dialog's menu lead, over its screen.
DialogActionLinks dialogChatActionLinks(MessengerDialogChatView *screen, const DialogChatExtrasDeps &deps);
// Where the actions of the SMS chat's menu lead, over its page: call, create,
// edit or add to a client, the insight page and the hand-over of the dialog.
DialogActionLinks smsChatActionLinks(QWidget *page, const DialogChatExtrasDeps &deps);

// Fits one new dialog chat screen with its extras: the title with the phone,
// the CRM button, close button and actions menu, the strip under the app bar
// (re-chosen at every state), the drop region around the conversation (on
// channels that take drops), the attach sheet (files or reply templates), the
// media pop-up and the media taps. They live as long as the screen.
void decorateDialogChat(MessengerDialogChatView *screen, const DialogChatExtrasDeps &deps);

// Draws a screen made without a state object (gallery, tests) in that state,
// its extras included.
void renderDecoratedDialogChat(MessengerDialogChatView *screen, const MessengerDialogState &state);

// The links of a decorated screen's menu; none for a screen without extras.
std::optional<DialogActionLinks> installedDialogChatLinks(const MessengerDialogChatView *screen);

// Every dialog chat the list opens from now on gets its extras.
void installDialogChatExtras(MessengerView &list, DialogChatExtrasDeps deps);

} // namespace telvana
