// The dialog chat: a conversation with pictures, files in every transfer
// state and a paging band, the loading and error pages, and the close
// confirmation.
#include "bloc/messenger_dialog_chat/components/dialog_header_widget.h"
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_view.h"
#include "screen_gallery.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>

using namespace telvana;

namespace
{

// Builds the dialog chat from fixed data and registers it as loading, failed and loaded.
// conversation assembles the loaded state out of messages and file tiles, and viewOf turns any of
// the states into a view with its header menu. The identifiers must agree across the helpers: the
// user's vrokId in args is the manager's id in conversation, and the dialog id is also the
// client's id. Message times are fixed, and the one picture is kept in the temporary directory.
MessengerDialogArgs args()
{
    MessengerDialogArgs a;
    a.dialog.id = QStringLiteral("dlg-40210");
    a.dialog.integrationName = QStringLiteral("telegram");
    a.dialog.userName = QStringLiteral("oksana_p");
    a.dialog.fio = gallery::outside("Oksana Petrenko");
    a.dialog.phone = QStringLiteral("380671234567");
    a.user.vrokId = QStringLiteral("vr-1");
    return a;
}

// A picture on disk, as a downloaded image would be.
QString picture()
{
    const QString path = QDir::temp().filePath(QStringLiteral("telvana-gallery-receipt.png"));
    // An existing file is used as it is, so after a change to the drawing the old file has to be
    // deleted before the new picture appears.
    if (!QFileInfo::exists(path)) {
        QImage image(480, 320, QImage::Format_RGB32);
        image.fill(QColor(0xE8, 0xF5, 0xE9));
        QPainter painter(&image);
        painter.setBrush(QColor(0x4B, 0xAE, 0x50));
        painter.setPen(Qt::NoPen);
        // Centred in the 480 by 320 image: a radius of 110 spans 130 to 350 across and 50 to 270
        // down, which leaves a margin on all sides.
        painter.drawEllipse(QPoint(240, 160), 110, 110);
        // Finishes painting before the image is read by save.
        painter.end();
        image.save(path);
    }
    return path;
}

ChatMessage message(const ChatUserPtr &user, const QString &text, int minutesAgo, const QString &id)
{
    ChatMessage m;
    m.user = user;
    m.text = text;
    // Counts back from a fixed 10:30, not from the clock, so the times don't change between runs:
    // 22 minutes ago gives 10:08.
    m.createdAt = QDateTime(QDate(2026, 12, 17), QTime(10, 30)).addSecs(-60 * minutesAgo);
    // The message id has no field of its own here; it travels in the custom properties, converted
    // to a standard string for the JSON value.
    m.customProperties = Json { { "id", id.toStdString() }, { "isAutoclosed", false } };
    return m;
}

// The flags are independent, and their combination makes the transfer state. Waiting for download
// is needsDownload alone; downloading adds running and a progress such as 0.4; failed clears both
// and sets the error. The caption isn't derived from them, so the caller must pass one that
// matches.
ChatMedia fileTile(const QString &name, const QString &caption, bool needsDownload, bool running,
    std::optional<double> progress, bool failed = false)
{
    ChatMedia media;
    media.fileName = name;
    media.type = MediaType::file;
    media.needsDownload = needsDownload;
    // Set for any running transfer, including a download: price-list.xlsx has both this and
    // needsDownload.
    media.isUploading = running;
    media.progress = progress;
    media.sizeLabel = QStringLiteral("2.4 MB");
    media.statusText = caption;
    // Without a failure the error is left untouched rather than assigned an empty text.
    if (failed)
        media.error = QStringLiteral("error");
    return media;
}

// The last flag goes only into isLastMessages; the messages are the same either way, so the two
// loaded screens differ in nothing else.
MessengerDialogLoadedState conversation(bool last)
{
    auto manager = std::make_shared<const ChatUser>(ChatUser { QStringLiteral("vr-1") });
    auto client = std::make_shared<const ChatUser>(
        ChatUser { QStringLiteral("dlg-40210"), gallery::outside("Oksana Petrenko") });
    MessengerDialogLoadedState state;
    state.user = manager;
    state.dialog.dialogId = QStringLiteral("dlg-40210");
    state.dialog.fio = gallery::outside("Oksana Petrenko");
    state.dialog.phone = QStringLiteral("380671234567");
    state.dialog.isLastMessages = last;

    // Messages that carry media have an empty text, so what they show comes from the medias list.
    ChatMessage image = message(client, QString(), 3, QStringLiteral("m6"));
    ChatMedia shown;
    shown.url = picture();
    shown.fileName = QStringLiteral("receipt.png");
    shown.type = MediaType::image;
    shown.statusText = translate("Open");
    image.medias = QList<ChatMedia> { shown };
    ChatMessage files = message(client, QString(), 5, QStringLiteral("m5"));
    files.medias = QList<ChatMedia> {
        fileTile(QStringLiteral("catalogue.pdf"), translate("Download"), true, false, std::nullopt),
        fileTile(QStringLiteral("price-list.xlsx"), translate("Downloading") + QStringLiteral("..."), true, true, 0.4)
    };
    ChatMessage sent = message(manager, QString(), 2, QStringLiteral("m7"));
    sent.medias = QList<ChatMedia> { fileTile(
        QStringLiteral("contract.docx"), translate("Failed"), false, false, std::nullopt, true) };
    // Ordered from newest to oldest, 1 to 22 minutes ago, or 10:29 back to 10:08. Put a new
    // message at the place its age gives it, since nothing here sorts the list.
    state.chatMessages = {
        message(
            manager, QStringLiteral("Thank you! The order will be ready tomorrow at ten."), 1, QStringLiteral("m8")),
        sent,
        image,
        files,
        message(manager, QStringLiteral("Let me check that for you, one moment please."), 20, QStringLiteral("m2")),
        message(
            client, QStringLiteral("Good afternoon! Can I order a delivery for tomorrow?"), 22, QStringLiteral("m1")),
    };
    return state;
}

// Takes the base state by reference, so the loading, error and loaded states share one path. The
// dispatch is left empty, as these screens only render.
MessengerDialogChatView *viewOf(const MessengerDialogState &state)
{
    auto *view = new MessengerDialogChatView(args(), MessengerDialogChatView::Dispatch {});
    // The loaded dialog's menu, as the application hands it to the header.
    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    // Adding each action to the installed layout makes the actions widget its parent, so the whole
    // menu is owned and moved as one widget.
    for (QWidget *action : dialogHeaderActions(DialogHeaderActionsArgs {}))
        row->addWidget(action);
    view->setHeaderActions(actions);
    view->render(state);
    return view;
}

} // namespace

TELVANA_GALLERY_SCREENS(messenger_dialog_chat)
{
    gallery.add(QStringLiteral("messenger_dialog_chat_loading"), [] { return viewOf(MessengerDialogLoadingState {}); });
    gallery.add(QStringLiteral("messenger_dialog_chat_error"), [] {
        return viewOf(MessengerDialogErrorState { {}, QStringLiteral("Network is unreachable") });
    });
    // Passes false for a conversation not yet at its last messages; the next entry passes true.
    gallery.add(QStringLiteral("messenger_dialog_chat_loaded"), [] { return viewOf(conversation(false)); });
    gallery.add(QStringLiteral("messenger_dialog_chat_first_page"), [] { return viewOf(conversation(true)); });
}
