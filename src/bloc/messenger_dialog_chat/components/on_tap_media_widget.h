#pragma once

#include "models/chat_media.h"
#include "models/messenger_dialog_media.h"

#include <functional>
#include <optional>

class QWidget;

namespace telvana
{

// What a tap on a medium asks of the dialog's chat state object.
struct MediaTapLinks {
    std::function<void(const MessengerDialogMedia &)> cancelDownload;
    std::function<void(const MessengerDialogMedia &)> download;
    std::function<void()> reload; // reads the conversation again
};

// The dialog's media record carried by a chat medium (its "media" entry).
std::optional<MessengerDialogMedia> dialogMediaOf(const ChatMedia &media);

// A tap on a medium of the conversation: cancels a running download, starts
// a download, or opens the downloaded file (allow-listed kinds with their
// default program, anything else shown in the file manager). When the file
// cannot be opened and `screen` is still there: the alert "Failed to open
// file" and a reload.
void onTapMedia(QWidget *screen, const ChatMedia &media, const MediaTapLinks &links);

} // namespace telvana
