// Opening a messenger dialog: a dialog of 25 messages with 10 pictures, all of
// them already in the page cache and the media store, from the screen's
// construction to its first painted frame with every picture on it; and the
// resident memory after opening and closing the same dialog 50 times.
//   bench_messenger_dialog_chat   (QT_QPA_PLATFORM=offscreen unless set)
// Runs its own simulator (the service and its media storage) on free ports.
#include "api/api_client.h"
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_view.h"
#include "chat/chat_view.h"
#include "data_providers/api_endpoints.h"
#include "data_providers/cloud_settings_data_provider.h"
#include "data_providers/desktop_media_data_provider.h"
#include "data_providers/inside_info_api_data_provider.h"
#include "data_providers/local_storage/local_storage.h"
#include "data_providers/messenger_api_data_provider.h"
#include "data_providers/mini_crm_api_data_provider.h"
#include "data_providers/settings_data_provider.h"
#include "data_providers/user_data_provider.h"
#include "models/custom_status.h"
#include "repositories/inside_info_repository.h"
#include "repositories/media_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/stored_user_access.h"
#include "repositories/user_repository.h"
#include "simulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace telvana;

namespace
{

// Keeps the settings entries in a hash instead of a file, so the user and settings providers that
// share one instance leave nothing on disk. QCoro tasks start eagerly and these bodies never
// suspend, so a change is in place by the time set or remove returns.
class MemoryStorage : public LocalStorage
{
public:
    QCoro::Task<> init() override { co_return; }
    std::optional<Json> get(const QString &key) override
    {
        const auto found = entries.find(key);
        return found == entries.end() ? std::nullopt : std::optional<Json>(*found);
    }
    QCoro::Task<> set(const QString &key, const Json &map) override
    {
        entries.insert(key, map);
        co_return;
    }
    QCoro::Task<> remove(const QString &key) override
    {
        entries.remove(key);
        co_return;
    }
    QCoro::Task<> reload() override { co_return; }
    QString filePath() const override { return {}; }
    bool flush() override { return true; }
    QHash<QString, Json> entries;
};

// Drops the listeners it is given, so no event reaches a screen through this registry and the
// content comes from the repositories alone.
class NoEvents : public EventsListenerRegistry
{
public:
    void addListener(std::shared_ptr<const EventsListener>) override { }
    void removeListener(const std::shared_ptr<const EventsListener> &) override { }
};

// Checks the condition before running any events, so one that already holds costs no event round.
// Each round handles events for up to 5 ms, which means success can be noticed that much late. The
// last check after the loop still counts a condition met just as the bound ran out.
bool spinUntil(const std::function<bool()> &condition, int boundMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

// The second field of statm is the resident size in pages, and a page is taken as 4096 bytes:
// 12800 pages give 52428800 bytes, or 50 MiB. Gives 0 when the file can't be opened or has fewer
// than two fields.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

// The service, the repositories and the media layer of one signed-in manager.
struct World {
    // The simulator has to start first, because the endpoints and storage URLs below are built
    // from the port it reports. The history is seeded before any repository exists to ask for it.
    World()
    {
        simulator::Simulator::Options options;
        options.portBase = 0;
        options.dataFolders << QStringLiteral(TELVANA_SOURCE_DIR "/tools/simulator/data");
        started = sim.start(options);
        simulator::HttpRequest seed;
        seed.method = "POST";
        seed.path = QStringLiteral("/_control/history/seed");
        // These values are tied to other places: dialogId to the id in args(), and the 25 messages
        // and 10 pictures to the exact counts complete() waits for. Changing one side alone makes
        // every opening time out.
        seed.body
            = R"({"dialogId":"dlg-bench","messages":25,"media":true,"mediaEvery":2,"kind":0,"mediaCount":10,"fio":"Oksana Petrenko"})";
        sim.handle(seed);

        storage = std::make_shared<MemoryStorage>();
        user = std::make_shared<UserDataProvider>(storage);
        settingsProvider = std::make_shared<SettingsDataProvider>(storage);
        User u;
        u.id = 4021;
        u.vrokId = QStringLiteral("vrok-77");
        u.staffId = 1209;
        u.kongAuthKey = QStringLiteral("bench-key");
        user->setUser(u);
        settingsProvider->setSettings(Settings::defaultState());
        const ApiEndpoints e
            = ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(sim.httpPort())));
        // The lambdas hold their own shared pointer to the provider, so the copies given to the
        // repositories don't depend on this local object.
        StoredUserAccess users { [p = user]() { return p->getUser(); }, [p = user](const User &v) { p->setUser(v); } };
        // Both callbacks answer at once without a request: true for the first, an empty status
        // list for the second.
        userRepository = std::make_unique<UserRepository>(
            user, [](QString, QString, bool, std::optional<qint64>) -> QCoro::Task<bool> { co_return true; },
            [](qint64) -> QCoro::Task<QList<CustomStatus>> { co_return QList<CustomStatus> {}; });
        messenger = std::make_unique<MessengerAPIRepository>(users,
            std::make_shared<MiniCrmAPIDataProvider>(std::unique_ptr<ApiClient>(), e),
            std::make_shared<MessengerAPIDataProvider>(std::unique_ptr<ApiClient>(), e));
        auto reader = settingsProvider;
        insideInfo = std::make_unique<InsideInfoRepository>(
            users, [reader]() { return reader->getSettings(); },
            std::make_shared<InsideInfoAPIDataProvider>(std::unique_ptr<ApiClient>(), e),
            std::make_shared<MiniCrmAPIDataProvider>(std::unique_ptr<ApiClient>(), e));
        settings = std::make_unique<SettingsRepository>(
            settingsProvider, user, std::make_unique<CloudSettingsDataProvider>(std::unique_ptr<ApiClient>(), e));
        database = std::make_unique<MediaDatabase>(root.filePath(QStringLiteral("media.sqlite")));
        transfers = std::make_unique<BackgroundTransferManager>();
        MediaDataProviderOptions media;
        // Plain pointers: World keeps owning the database and the transfer manager, which must
        // outlive the media repository.
        media.database = database.get();
        media.transfers = transfers.get();
        media.mediaFolder = root.filePath(QStringLiteral("media"));
        media.downloadsFolder = root.filePath(QStringLiteral("Downloads"));
        media.storageUrl = QStringLiteral("http://127.0.0.1:%1/storage").arg(sim.httpPort());
        media.mediaUrl = QStringLiteral("http://127.0.0.1:%1/media").arg(sim.httpPort());
        mediaRepository
            = std::make_unique<MediaRepository>([] { return std::optional<QString>(QStringLiteral("vrok-77")); },
                std::make_unique<DesktopMediaDataProvider>(media));
    }

    MessengerDialogChatRepositories repositories()
    {
        // The screen gets non-owning pointers, so it must be gone before World is. The messenger
        // repository fills two slots, and the last two, where the list benchmark passes its
        // lifecycle and internet objects, stay null.
        return { userRepository.get(), messenger.get(), mediaRepository.get(), &events, messenger.get(),
            insideInfo.get(), settings.get(), nullptr, nullptr };
    }

    static MessengerDialogArgs args()
    {
        MessengerDialogArgs a;
        a.dialog.id = QStringLiteral("dlg-bench");
        a.dialog.integrationName = QStringLiteral("telegram");
        a.dialog.userName = QStringLiteral("oksana_p");
        a.user.vrokId = QStringLiteral("vrok-77");
        return a;
    }

    // The screen shows all 25 messages and every picture from its file.
    static bool complete(MessengerDialogChatView &view)
    {
        // Null both before the state object exists and while it is in any state other than loaded,
        // so a loading screen counts as not complete.
        const auto *state = view.bloc() ? std::get_if<MessengerDialogLoadedState>(&view.bloc()->state()) : nullptr;
        if (!state || !view.chatView() || state->chatMessages.size() != 25)
            return false;
        int pictures = 0;
        // Adds 1 for an image whose url names an existing local file. A picture that still has a
        // remote address fails QFile::exists and keeps the wait going.
        for (const ChatMessage &m : state->chatMessages)
            if (m.medias)
                for (const ChatMedia &media : *m.medias)
                    pictures += media.type == MediaType::image && media.url && QFile::exists(*media.url);
        return pictures == 10;
    }

    // Opens the dialog once, waits for it to be complete, closes it; the time to the first complete frame.
    double openAndClose()
    {
        QElapsedTimer timer;
        timer.start();
        // Stays -1 when the dialog isn't complete within the bound; callers treat a negative time
        // as failure.
        double firstPaint = -1;
        {
            // The inner scope destroys the screen before the event rounds below, which its state
            // object needs to finish closing.
            MessengerDialogChatView view(args(), repositories());
            view.resize(420, 720);
            view.show();
            if (spinUntil([&] { return complete(view); })) {
                // grab() renders the widget synchronously, so the time read after it includes
                // painting but not the closing.
                const QImage frame = view.grab().toImage();
                benchmark::DoNotOptimize(frame.constBits());
                firstPaint = timer.nsecsElapsed() / 1e6;
            }
        }
        // The screen's state object closes after the screen; let it finish.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return firstPaint;
    }

    simulator::Simulator sim;
    bool started = false;
    // Declared before the database and the media repository, as members are destroyed in reverse
    // order and both work with files in this folder.
    QTemporaryDir root;
    std::shared_ptr<MemoryStorage> storage;
    std::shared_ptr<UserDataProvider> user;
    std::shared_ptr<SettingsDataProvider> settingsProvider;
    std::unique_ptr<UserRepository> userRepository;
    std::unique_ptr<MessengerAPIRepository> messenger;
    std::unique_ptr<InsideInfoRepository> insideInfo;
    std::unique_ptr<SettingsRepository> settings;
    std::unique_ptr<MediaDatabase> database;
    std::unique_ptr<BackgroundTransferManager> transfers;
    std::unique_ptr<MediaRepository> mediaRepository;
    NoEvents events;
};

// Built on the first call and shared by both benchmarks, so the caches filled by the warm-up
// opening serve them all.
World &world()
{
    static World *w = [] {
        auto *made = new World;
        // The first opening fills the page cache and downloads the pictures.
        made->openAndClose();
        return made;
    }();
    return *w;
}

void BM_OpenDialogFromCacheToFirstPaint(benchmark::State &state)
{
    // Fetched before the loop, which keeps the setup and the warm-up opening out of the measured
    // iterations.
    World &w = world();
    double slowest = 0;
    for (auto _ : state) {
        const double ms = w.openAndClose();
        if (ms < 0) {
            // SkipWithError doesn't leave the loop by itself, hence the break.
            state.SkipWithError("the dialog never became complete");
            break;
        }
        slowest = std::max(slowest, ms);
        // Manual time is given in seconds: 12.5 ms becomes 0.0125. The event rounds after closing
        // are therefore not counted.
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_OpenDialogFromCacheToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MemoryAfterFiftyOpenings(benchmark::State &state)
{
    World &w = world();
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) // settle allocator pools first
            w.openAndClose();
        // Read after five openings, so what they allocate once and keep isn't counted as growth.
        const qint64 before = residentBytes();
        for (int i = 0; i < 50; ++i)
            w.openAndClose();
        const qint64 after = residentBytes();
        state.counters["rss_before_MiB"] = before / 1048576.0;
        state.counters["rss_after_50_MiB"] = after / 1048576.0;
        // Signed, so it goes negative if memory was given back in between.
        state.counters["growth_MiB"] = (after - before) / 1048576.0;
    }
}
// One iteration, since each would overwrite the counters of the one before.
BENCHMARK(BM_MemoryAfterFiftyOpenings)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin on construction. A value
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes Qt's own options out of argc and argv before the benchmark library parses the rest,
    // and must exist before the first widget is made.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
