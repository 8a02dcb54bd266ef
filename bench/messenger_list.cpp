// The messenger list (tab 0) with 200 open dialogs: the state object over the
// repositories' caches and the core state object, against the simulator in
// the same process, the list screen shown at the window's size.
// - a load from the cache to the painted list: from the load event added to a
//   new list state object (its screen showing "loading") to the first painted
//   frame of the list with its 200 rows;
// - the same list given by a server event (a client's message changed one
//   dialog): from the load event to the painted frame of the rebuilt list;
// - the resident memory before the first list and after the loads;
// - opening a dialog of 200 messages from the list: from the tap on its row
//   to the first painted frame of its chat with the messages on it.
// The waits run an event loop of their own, as the application's would.
//   bench_messenger_list   (QT_QPA_PLATFORM=offscreen unless set)
// The caches are never stale here (their clock stands still), so every load
// answers from them; the service is asked once, when they are filled.
#include "../tests/bloc/core/core_fixture.h"
#include "bloc/messenger/components/loaded_view.h"
#include "bloc/messenger/messenger_bloc.h"
#include "bloc/messenger/messenger_view.h"
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_view.h"
#include "chat/chat_view.h"
#include "data_providers/desktop_media_data_provider.h"
#include "data_providers/taskbar/launcher_entry_badge.h"
#include "data_providers/taskbar/windows_notification_taskbar.h"
#include "repositories/media_repository.h"
#include "ui/navigator/navigator.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

constexpr int kDialogs = 200;

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

// Widgets removed with deleteLater() outside an event loop of ours (closing a
// list between two measurements) go now.
void deleteRemovedRows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// 200 open dialogs in the service's shape: every channel, names, phones,
// clients' and managers' last messages, some handed over by a colleague.
Json openedDialogs(int count)
{
    static const char *const channels[]
        = { "telegram", "viber", "facebookMessenger", "instagram", "whatsapp", "chat", "sms" };
    static const char *const texts[] = { "Hello, I have a question about my order",
        "Is the order ready to be picked up?", "Thanks!",
        "Could you send me the invoice again, please? The last one had the wrong address on it.", "Дякую, чекаю" };
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string id = "dlg-" + std::to_string(50000 + i);
        list.push_back(Json { { "id", id }, { "external_chat_id", "ext-" + id },
            { "userName", "Client " + std::to_string(5531000 + i) }, { "integrationName", channels[i % 7] },
            { "googleClientId", "GA1.2.17300" + std::to_string(10000 + i) },
            { "fio", i % 3 == 0 ? "Oksana Petrenko " + std::to_string(i) : std::string() },
            { "phone", i % 4 == 0 ? "38067" + std::to_string(1000000 + i) : std::string() },
            { "lastMessage", texts[i % 5] }, { "lastMessageMediaType", i % 11 == 5 ? Json("image") : Json() },
            { "direction", i % 2 }, { "transferredByFio", i % 13 == 7 ? Json("Olena Kovalenko") : Json() },
            { "lastMessageTime", 1765700000 + i * 37 } });
    }
    return list;
}

// The core state object over the simulator; the messenger repository's
// caches on a clock that stands still; the media store in a folder of its own.
struct World : CoreFixture {
    World()
    {
        sim.script(Json { { "method", "getOpenedDialogsByManager" }, { "result", openedDialogs(kDialogs) } });
        sim.script(Json { { "method", "getDialogsWithOutManager" }, { "result", 17 } });
        const ApiEndpoints e = endpoints();
        StoredUserAccess users { [u = user]() { return u->getUser(); }, [u = user](const User &v) { u->setUser(v); } };
        messenger
            = std::make_unique<MessengerAPIRepository>(users, std::make_shared<MiniCrmAPIDataProvider>(client(), e),
                std::make_shared<MessengerAPIDataProvider>(client(), e), [] { return qint64(1765700000000); });
        taskbar = std::make_unique<NotificationTaskbarRepository>(std::make_unique<WindowsNotificationTaskbar>(
            std::make_unique<LauncherEntryBadge>(QDBusConnection(QStringLiteral("not-connected"))), nullptr));
        online = true;
        build();
        coreWaitUntil([this] { return channelOpen(QStringLiteral("/notify/4021")); });

        database = std::make_unique<MediaDatabase>(root.filePath(QStringLiteral("media.sqlite")));
        transfers = std::make_unique<BackgroundTransferManager>();
        MediaDataProviderOptions media;
        media.database = database.get();
        media.transfers = transfers.get();
        media.mediaFolder = root.filePath(QStringLiteral("media"));
        media.downloadsFolder = root.filePath(QStringLiteral("Downloads"));
        media.storageUrl = QStringLiteral("http://127.0.0.1:%1/storage").arg(sim.sim.httpPort());
        media.mediaUrl = QStringLiteral("http://127.0.0.1:%1/media").arg(sim.sim.httpPort());
        mediaRepository
            = std::make_unique<MediaRepository>([] { return std::optional<QString>(QStringLiteral("vrok-77")); },
                std::make_unique<DesktopMediaDataProvider>(media));

        // Fill the caches as the first list of the session does.
        cached = waitOrThrow(messenger->getCachedOpenedDialogsByManager());
        waitOrThrow(messenger->getCachedDialogsWithoutManager());
        idle(300);
    }
    ~World() { mediaRepository->dispose(); }

    // A list state object and its screen at the window's size, showing "loading".
    struct List {
        std::unique_ptr<MessengerBloc> bloc;
        std::unique_ptr<MessengerView> view;
    };
    List openList()
    {
        List list;
        list.bloc = createBloc<MessengerBloc>(
            *userRepository, *messenger, *mediaRepository, *events, *bloc, lifecycle, internet);
        list.view = std::make_unique<MessengerView>(list.bloc.get());
        list.view->resize(400, 620);
        list.view->show();
        list.view->grab();
        return list;
    }
    void closeList(List &list)
    {
        list.view.reset();
        waitOrThrow(list.bloc->close());
        list.bloc.reset();
        idle(20);
        deleteRemovedRows();
    }

    // The list shows `count` rows, the first of them another than `notFirst` when given.
    static bool shows(const MessengerView &view, int count, const MessengerTile *notFirst = nullptr)
    {
        const LoadedView *loaded = view.loadedView();
        return loaded && loaded->isVisible() && loaded->tiles().size() == count
            && (!notFirst || loaded->tiles().first() != notFirst);
    }

    QTemporaryDir root;
    std::unique_ptr<MediaDatabase> database;
    std::unique_ptr<BackgroundTransferManager> transfers;
    std::unique_ptr<MediaRepository> mediaRepository;
    QList<MessengerDialog> cached;
};

World &world()
{
    static World *w = new World;
    return *w;
}

// Where the time of one load went: until the list shows its rows (the event
// loop has run the state, built the rows, laid them out, removed the rows
// before and served the paint requests), and the grab of the frame after.
struct Split {
    double rowsMs = 0;
    double paintMs = 0;
};

// Adds `load` and waits for the painted frame of a list of `count` rows; the ms, or -1.
double loadToPaint(MessengerBloc &bloc, MessengerView &view, MessengerLoadEvent load, int count, Split *split = nullptr)
{
    const MessengerTile *before = view.loadedView()->tiles().isEmpty() ? nullptr : view.loadedView()->tiles().first();
    QElapsedTimer timer;
    timer.start();
    bloc.add(std::move(load));
    QElapsedTimer bound;
    bound.start();
    // The application's own event loop runs meanwhile: the state, the rows,
    // their layout, the removal of the rows before and the paint requests.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (World::shows(view, count, before) || bound.elapsed() > 20000)
            loop.quit();
    });
    poll.start(0);
    loop.exec();
    if (!World::shows(view, count, before))
        return -1;
    const double rows = timer.nsecsElapsed() / 1e6;
    const QImage frame = view.grab().toImage();
    benchmark::DoNotOptimize(frame.constBits());
    const double total = timer.nsecsElapsed() / 1e6;
    if (split) {
        split->rowsMs += rows;
        split->paintMs += total - rows;
    }
    return total;
}

void BM_LoadFromCacheToPaintedList(benchmark::State &state)
{
    World &w = world();
    if (w.cached.size() != kDialogs) {
        state.SkipWithError("the caches do not hold the 200 dialogs");
        return;
    }
    const qint64 before = residentBytes();
    double slowest = 0;
    qint64 firstAfter = 0;
    qint64 after = 0;
    Split split;
    for (auto _ : state) {
        state.PauseTiming();
        World::List list = w.openList();
        state.ResumeTiming();
        const double ms = loadToPaint(*list.bloc, *list.view, MessengerLoadEvent {}, kDialogs, &split);
        state.PauseTiming();
        if (ms < 0) {
            state.SkipWithError("the list never showed its rows");
            w.closeList(list);
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        slowest = std::max(slowest, ms);
        after = residentBytes();
        if (!firstAfter)
            firstAfter = after;
        w.closeList(list);
        state.ResumeTiming();
    }
    deleteRemovedRows();
    state.counters["slowest_ms"] = slowest;
    state.counters["rows_shown_ms"] = split.rowsMs / double(state.iterations());
    state.counters["grab_ms"] = split.paintMs / double(state.iterations());
    state.counters["rss_before_MiB"] = before / 1048576.0;
    state.counters["rss_after_first_load_MiB"] = firstAfter / 1048576.0;
    state.counters["rss_after_last_load_MiB"] = after / 1048576.0;
    state.counters["rss_after_closing_MiB"] = residentBytes() / 1048576.0;
}
BENCHMARK(BM_LoadFromCacheToPaintedList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ServerEventReloadToPaintedList(benchmark::State &state)
{
    World &w = world();
    World::List list = w.openList();
    if (loadToPaint(*list.bloc, *list.view, MessengerLoadEvent {}, kDialogs) < 0) {
        state.SkipWithError("the list never showed its rows");
        w.closeList(list);
        return;
    }
    deleteRemovedRows();
    const qint64 before = residentBytes();
    QList<MessengerDialog> dialogs = w.cached;
    double slowest = 0;
    int step = 0;
    qint64 afterFirst = 0;
    Split split;
    for (auto _ : state) {
        // A client wrote in one dialog: the event carries the whole list anew.
        ++step;
        dialogs[(step * 7) % kDialogs].lastMessage = QStringLiteral("New message %1").arg(step);
        const double ms = loadToPaint(*list.bloc, *list.view, MessengerLoadEvent { dialogs, 17 }, kDialogs, &split);
        if (ms < 0) {
            state.SkipWithError("the list was not rebuilt");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        slowest = std::max(slowest, ms);
        // The rows removed by this rebuild go in the next one's event loop, as
        // they would in the application's.
        if (!afterFirst)
            afterFirst = residentBytes();
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["rows_shown_ms"] = split.rowsMs / double(state.iterations());
    state.counters["grab_ms"] = split.paintMs / double(state.iterations());
    state.counters["rss_before_MiB"] = before / 1048576.0;
    state.counters["rss_after_first_MiB"] = afterFirst / 1048576.0;
    state.counters["rss_after_last_MiB"] = residentBytes() / 1048576.0;
    w.closeList(list);
}
BENCHMARK(BM_ServerEventReloadToPaintedList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// The list in a navigator, as the main page holds it: a tap on a row opens
// that dialog's chat over it.
struct ListInNavigator {
    explicit ListInNavigator(World &w)
    {
        bloc = createBloc<MessengerBloc>(
            *w.userRepository, *w.messenger, *w.mediaRepository, *w.events, *w.bloc, w.lifecycle, w.internet);
        navigator.resize(400, 710);
        navigator.push(new QWidget, QStringLiteral("/core"));
        view = new MessengerView(bloc.get());
        view->setDialogChatRepositories(
            MessengerDialogChatRepositories { w.userRepository.get(), w.messenger.get(), w.mediaRepository.get(),
                w.events.get(), w.messenger.get(), w.insideInfo.get(), w.settings.get(), &w.lifecycle, &w.internet });
        navigator.push(view, QStringLiteral("messenger"));
        navigator.show();
    }
    ~ListInNavigator()
    {
        while (navigator.canPop())
            navigator.pop();
        waitOrThrow(bloc->close());
        deleteRemovedRows();
    }
    MessengerDialogChatView *chat() const { return qobject_cast<MessengerDialogChatView *>(navigator.currentPage()); }

    std::unique_ptr<MessengerBloc> bloc;
    Navigator navigator;
    MessengerView *view = nullptr;
};

// The opened chat shows its messages.
bool chatShowsMessages(const MessengerDialogChatView *chat)
{
    if (!chat || !chat->bloc() || !chat->chatView())
        return false;
    const auto *loaded = std::get_if<MessengerDialogLoadedState>(&chat->bloc()->state());
    return loaded && !loaded->chatMessages.isEmpty();
}

void tap(QWidget *target)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QMouseEvent press(
        QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

void BM_OpenDialogOfTwoHundredMessagesFromTheList(benchmark::State &state)
{
    World &w = world();
    const QString dialogId = QStringLiteral("dlg-50000");
    w.sim.control("POST", QStringLiteral("history/seed"),
        Json { { "dialogId", dialogId.toStdString() }, { "messages", 200 }, { "fio", "Oksana Petrenko 0" } });
    ListInNavigator list(w);
    if (loadToPaint(*list.bloc, *list.view, MessengerLoadEvent {}, kDialogs) < 0) {
        state.SkipWithError("the list never showed its rows");
        return;
    }
    double slowest = 0;
    qsizetype shownMessages = 0;
    for (auto _ : state) {
        MessengerTile *row = nullptr;
        for (MessengerTile *tile : list.view->loadedView()->tiles())
            if (tile->objectName() == QStringLiteral("messengerTile:") + dialogId)
                row = tile;
        if (!row) {
            state.SkipWithError("no row for the dialog");
            break;
        }
        QElapsedTimer timer;
        timer.start();
        tap(row);
        // The application's own event loop runs meanwhile: the route, the
        // chat's state object, the history from the service, the chat view.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (chatShowsMessages(list.chat()) || timer.elapsed() > 20000)
                loop.quit();
        });
        poll.start(0);
        loop.exec();
        if (!chatShowsMessages(list.chat())) {
            state.SkipWithError("the chat never showed its messages");
            break;
        }
        const QImage frame = list.chat()->grab().toImage();
        shownMessages = std::get<MessengerDialogLoadedState>(list.chat()->bloc()->state()).chatMessages.size();
        benchmark::DoNotOptimize(frame.constBits());
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        slowest = std::max(slowest, ms);
        // Back to the list; the chat's state object closes after its screen.
        list.navigator.pop();
        w.idle(50);
        deleteRemovedRows();
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["messages_in_first_frame"] = double(shownMessages); // the first page of the history
}
BENCHMARK(BM_OpenDialogOfTwoHundredMessagesFromTheList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
