/*
 * Defines what the dialog's bloc takes in and what it announces besides its state. Input events
 * are plain structs gathered in the MessengerDialogEvent variant, and one-off notices for the
 * screen are gathered in MessengerDialogPresentationEvent. A new struct has to be listed in its
 * variant before it can be sent. MessengerDialogCompleter travels inside the paging event and lets
 * the sender learn when paging is over.
 */
#pragma once

#include "models/attachments_type.h"
#include "models/chat_message.h"
#include "models/crm_entity.h"
#include "models/messenger_dialog.h"
#include "models/messenger_dialog_chat.h"
#include "models/messenger_dialog_media.h"
#include "models/messenger_wss_dialog_chat.h"
#include "models/messenger_wss_media_uploaded.h"
#include "services/helpers/platform_file.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace telvana
{

// Completed once by the paging handler, whatever happened (the chat view's
// loading indicator waits for it).
class MessengerDialogCompleter
{
public:
    // The shared state exists from the start, so a copy taken at any time, such as the one inside
    // an event, completes together with the original.
    MessengerDialogCompleter()
        : m_state(std::make_shared<State>())
    {
    }
    // Const because it changes the shared state and not the handle. A second call does nothing, so
    // waiters run once.
    void complete() const
    {
        if (m_state->done)
            return;
        // Set before the waiters run: one that calls complete() again returns at once, and one
        // that calls onComplete() gets its function run immediately.
        m_state->done = true;
        // Taking the list out leaves the shared state empty, so whatever the waiters captured is
        // released when this call ends.
        auto waiters = std::exchange(m_state->waiters, {});
        for (auto &waiter : waiters)
            waiter();
    }
    bool isCompleted() const { return m_state->done; }
    // Runs at once when already completed.
    void onComplete(std::function<void()> waiter) const
    {
        // The waiter may therefore run inside this very call; a caller that needs it later must
        // queue the work itself, as loadEarlier in the view does.
        if (m_state->done)
            waiter();
        else
            m_state->waiters.push_back(std::move(waiter));
    }

private:
    // There is no lock, so all copies of one completer belong on the same thread.
    struct State {
        bool done = false;
        std::vector<std::function<void()>> waiters;
    };
    std::shared_ptr<State> m_state;
};

struct MessengerDialogStartEvent {
};
// Reads the newest page again; `phone` is a number the client has just shared.
struct MessengerDialogLoadEvent {
    // Unset states no preference, which differs from an explicit false.
    std::optional<bool> showLoading;
    // Empty for a plain reload.
    std::optional<QString> phone;
};
struct MessengerDialogUpdate {
};
struct MessengerDialogLoadMoreEvent {
    QString messageId; // the oldest message shown
    // A copy of the completer that the view waits on; if it were left incomplete, the view's
    // paging coroutine would stay suspended.
    MessengerDialogCompleter completer;
};
struct _MessengerDialogOnDefferedDoneEvent {
    MessengerDialogChat chat;
};
struct _MessengerDialogChatServiceEvent {
};
struct _MessengerDialogMediaUploadedEvent {
    // May belong to another dialog; the handler compares the id.
    MessengerWSSMediaUploaded uploaded;
};
struct _MessengerDialogNewMessageEvent {
    // Already matched to this dialog by onChatMessage.
    MessengerWSSDialogChat message;
};
struct _MessengerDialogCrmDataEvent {
    QList<CRMEntity> entities;
    // When empty, the name shown so far is kept.
    std::optional<QString> clientName;
};
struct _MessengerDialogUpdateCrmDataEvent {
    // Replaces the whole dialog in the loaded state.
    MessengerDialogChat chat;
    // When set and not empty, it takes the place of the phone in chat.
    std::optional<QString> phone;
};
struct MessengerDialogSendTextMessageEvent {
    QString text;
};
struct MessengerDialogSendMediaMessageEvent {
    QList<PlatformFile> files;
};
struct MessengerDialogRequestPhoneNumberEvent {
    QString text;
};
struct MessengerDialogCreateEntityInCRMEvent {
    MessengerDialog dialog;
    QString phone;
};
struct MessengerDialogRequestContactDetailsEvent {
};
struct MessengerDialogDownloadFileEvent {
    // The full item from the loaded dialog, which the view finds by its media id.
    MessengerDialogMedia media;
};
struct MessengerDialogCancelDownloadEvent {
    // Sent when the user taps an item that is still being transferred.
    MessengerDialogMedia media;
};
struct MessengerDialogFilesAddedEvent {
    QList<PlatformFile> files;
    // Where the files came from; the system file dialog reports AttachmentsType::files.
    std::optional<AttachmentsType> attachmentsType;
};
struct MessengerDialogMediaPopupClosedEvent {
};
struct MessengerDialogFileRemovedEvent {
    int index = 0;
};
struct MessengerDialogEnableCellularDownloadEvent {
};
struct MessengerDialogLoadTemplatesEvent {
};
struct MessengerDialogUseTemplatesEvent {
    bool isUsingTemplates = false;
};
// A list the chat list service published.
struct _MessengerDialogChatListEvent {
    QList<ChatMessage> list;
};

using MessengerDialogEvent = std::variant<MessengerDialogStartEvent, MessengerDialogLoadEvent, MessengerDialogUpdate,
    MessengerDialogLoadMoreEvent, _MessengerDialogOnDefferedDoneEvent, _MessengerDialogChatServiceEvent,
    _MessengerDialogMediaUploadedEvent, _MessengerDialogNewMessageEvent, _MessengerDialogCrmDataEvent,
    _MessengerDialogUpdateCrmDataEvent, MessengerDialogSendTextMessageEvent, MessengerDialogSendMediaMessageEvent,
    MessengerDialogRequestPhoneNumberEvent, MessengerDialogCreateEntityInCRMEvent,
    MessengerDialogRequestContactDetailsEvent, MessengerDialogDownloadFileEvent, MessengerDialogCancelDownloadEvent,
    MessengerDialogFilesAddedEvent, MessengerDialogMediaPopupClosedEvent, MessengerDialogFileRemovedEvent,
    MessengerDialogEnableCellularDownloadEvent, MessengerDialogLoadTemplatesEvent, MessengerDialogUseTemplatesEvent,
    _MessengerDialogChatListEvent>;

// Which snack bar a notice asks for.
enum class MessengerDialogSnackBarType { alert, info };

// A snack bar; the message is already translated (a failure's own text is shown as it stands).
struct MessengerDialogSnackBarEvent {
    QString message;
    MessengerDialogSnackBarType type = MessengerDialogSnackBarType::alert;
    bool operator==(const MessengerDialogSnackBarEvent &) const = default;
};
// Chosen files are waiting: the screen opens the media pop-up unless it is open.
struct MessengerDialogShowMediaPopupEvent {
    std::optional<AttachmentsType> attachmentsType;
    bool operator==(const MessengerDialogShowMediaPopupEvent &) const = default;
};

using MessengerDialogPresentationEvent = std::variant<MessengerDialogSnackBarEvent, MessengerDialogShowMediaPopupEvent>;

} // namespace telvana
