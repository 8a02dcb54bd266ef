/*
 * Builds what a dialog chat test needs and offers ways to look at both ends of the conversation. A
 * test calls open(), adds events to chat, and polls loaded(), tile() or the id lists until the
 * expected state appears. open() also subscribes to states and presentation events, and
 * noticesOf() and snackTexts() filter what was collected. history(), serverIds() and
 * uploadBodies() read the simulator's side for comparison. loaded() is null before open() and in
 * any state but the loaded one, and the helpers built on it then return nothing.
 */
#pragma once

// One open dialog's chat state object over real repositories against the
// in-process simulator (HTTP and events WebSocket, through the core state
// object's connection), with the real media layer: a SQLite media database,
// the transfer manager and folders of the test's own.

#include "bloc/core/core_fixture.h"
#include "bloc/messenger_dialog_chat/chat_list_service.h"
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_bloc.h"
#include "data_providers/media/media_test_support.h"
#include "data_providers/taskbar/launcher_entry_badge.h"
#include "data_providers/taskbar/windows_notification_taskbar.h"
#include "repositories/media_repository.h"

#include <QDBusConnection>

namespace telvana::test
{

struct DialogChatFixture : CoreFixture {
    DialogChatFixture()
        : CoreFixture(coreTestUser())
    {
        // The badge gets a D-Bus connection name that stands for no open connection, so tests do
        // not touch the desktop's taskbar.
        taskbar = std::make_unique<NotificationTaskbarRepository>(std::make_unique<WindowsNotificationTaskbar>(
            std::make_unique<LauncherEntryBadge>(QDBusConnection(QStringLiteral("not-connected"))), nullptr));
        online = true;
        build();
        // Events pushed before the channel is open could be missed, so construction does not
        // finish until it is.
        EXPECT_TRUE(coreWaitUntil([this] { return channelOpen(QStringLiteral("/chat/vrok-77")); }));
        // The options take raw pointers to objects that media owns, so media has to outlive the
        // repository built from them.
        MediaDataProviderOptions options;
        options.database = media.database.get();
        options.transfers = media.transfers.get();
        options.mediaFolder = media.provider->mediaFolder();
        options.downloadsFolder = media.provider->downloadsFolder();
        // The dialogs' media live in the same simulator as their histories.
        options.storageUrl
            = sim.sim.httpPort() ? QStringLiteral("http://127.0.0.1:%1/storage").arg(sim.sim.httpPort()) : QString();
        options.mediaUrl = QStringLiteral("http://127.0.0.1:%1/media").arg(sim.sim.httpPort());
        mediaRepository
            = std::make_unique<MediaRepository>([] { return std::optional<QString>(QStringLiteral("vrok-77")); },
                std::make_unique<DesktopMediaDataProvider>(options));
    }
    ~DialogChatFixture()
    {
        // The chat is null if a test never called open(), and may already be closed, so it is
        // closed here only when needed.
        if (chat && !chat->isClosed())
            waitOrThrow(chat->close());
        // The chat goes before the media repository it was given, and the transfers are drained
        // last, when neither needs them.
        chat.reset();
        mediaRepository->dispose();
        media.drain();
    }

    // With start set to false the caller adds the start event itself, which tests of a failing
    // start need.
    MessengerDialogChatBloc &open(const QString &dialogId, const QString &phone = {},
        MessengerIntegrations channel = MessengerIntegrations::telegram, bool start = true)
    {
        chat = createBloc<MessengerDialogChatBloc>(dialogId, phone, channel, *userRepository, *messenger,
            *mediaRepository, *events, *messenger, *insideInfo, *settings, lifecycle, internet);
        // Both subscriptions come before the start event, so the states and notices it causes are
        // recorded.
        chat->subscribe(&context, [this](const MessengerDialogState &s) { states << s; });
        chat->subscribePresentation(&context, [this](const MessengerDialogPresentationEvent &e) { notices << e; });
        if (start) {
            chat->add(MessengerDialogStartEvent {});
            // Waits for the chat list to hold a message, so a dialog with an empty history would
            // fail here.
            EXPECT_TRUE(coreWaitUntil([this] { return loaded() && !loaded()->chatMessages.isEmpty(); }));
        }
        return *chat;
    }

    // The pointer leads into the current state, so ask again after each wait and do not keep it.
    const MessengerDialogLoadedState *loaded() const
    {
        return chat ? std::get_if<MessengerDialogLoadedState>(&chat->state()) : nullptr;
    }
    QStringList shownIds() const
    {
        QStringList ids;
        if (loaded())
            for (const MessengerDialogChatMessage &m : loaded()->dialog.messages)
                ids << m.id;
        return ids;
    }
    QStringList chatIds() const
    {
        // A chat message without a service id is listed as <local>, which keeps positions and
        // counts right when compared with shownIds().
        QStringList ids;
        if (loaded())
            for (const ChatMessage &m : loaded()->chatMessages)
                ids << (m.customProperties.is_object() && m.customProperties.contains("id")
                        ? QString::fromStdString(m.customProperties["id"].get<std::string>())
                        : QStringLiteral("<local>"));
        return ids;
    }
    // The media tile of that media id in the chat list, if shown.
    std::optional<ChatMedia> tile(const QString &mediaId) const
    {
        if (!loaded())
            return std::nullopt;
        // The tile is returned as a copy, so it stays usable after the state changes.
        for (const ChatMessage &m : loaded()->chatMessages)
            if (m.medias)
                for (const ChatMedia &media : *m.medias)
                    if (media.customProperties.is_object()
                        && media.customProperties.value("mediaId", std::string()) == mediaId.toStdString())
                        return media;
        return std::nullopt;
    }
    Json history(const QString &dialogId)
    {
        return sim.control("POST", QStringLiteral("history/state"), Json { { "dialogId", dialogId.toStdString() } });
    }
    QStringList serverIds(const QString &dialogId)
    {
        QStringList ids;
        const Json state = history(dialogId);
        for (const Json &m : state["messages"])
            ids << QString::fromStdString(m["message_id"].get<std::string>());
        return ids;
    }
    template <class T> QList<T> noticesOf() const
    {
        // Keeps the notices of one type in the order they came, as the variant holds a single
        // alternative at a time.
        QList<T> out;
        for (const auto &n : notices)
            if (const T *t = std::get_if<T>(&n))
                out << *t;
        return out;
    }
    QStringList snackTexts() const
    {
        QStringList out;
        for (const auto &n : noticesOf<MessengerDialogSnackBarEvent>())
            out << n.message;
        return out;
    }
    // The bodies the simulator received at upload addresses.
    QList<QByteArray> uploadBodies() const
    {
        QList<QByteArray> out;
        for (const Json &r : sim.sim.receivedRequests()) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. Uploads under both base addresses are counted, in the order received.
            const std::string path = r.value("path", std::string());
            if (r.value("method", std::string()) == "POST"
                && (path.rfind("/storage/upload/", 0) == 0 || path.rfind("/media/upload/", 0) == 0))
                out << QByteArray::fromStdString(r["body"].get<std::string>());
        }
        return out;
    }

    // Members are destroyed in reverse order, so media stands before the repository and the chat
    // that depend on it.
    MediaFixture media;
    std::unique_ptr<MediaRepository> mediaRepository;
    std::unique_ptr<MessengerDialogChatBloc> chat;
    QList<MessengerDialogState> states;
    QList<MessengerDialogPresentationEvent> notices;
};

} // namespace telvana::test
