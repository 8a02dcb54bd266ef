// Resident memory of the signed-in application over a working stretch: the
// real telvana binary in an end-to-end session (its own X server and
// PulseAudio, the simulator on the local profile's ports, a private Kamailio),
// signed in as the demo employee with the events channels open, the SIP line
// registered and the messenger tab shown, while the service pushes one event a
// second: new client dialogs, clients' messages, colleagues' presence, CRM
// data and contact syncs, hand-overs and dialogs taken by colleagues. The
// resident size is read from /proc at the start and after every minute.
//   bench_signed_in_memory [--minutes=N]     (default 10; TELVANA_BENCH_MINUTES too)
//                          [--after-call]    a colleague's call is answered and ended first
// Uses the fixed ports 18080/18081 and 5071/5072: run it alone, e.g.
//   flock /tmp/e2e.lock dbus-run-session -- build/bench/bench_signed_in_memory
// Goal: at most 70 MiB, and no growth from the first minute to the last.

#include "e2e/e2e_helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace telvana::test;
using Json = SimulatorControl::Json;

namespace
{

double g_minutes = 10;
// The first call loads the call engine's plug-ins and the sound player for
// the rest of the process: with --after-call the run starts after one.
bool g_afterCall = false;
const QString kCaller = QStringLiteral("1005");

// A colleague calls; the call is answered from the call bar, heard, and hung up.
bool answerOneCall(E2eSession &session, E2eApp &app)
{
    auto far = session.farEnd(kCaller, 800, {},
        { QStringLiteral("await-registered"), QStringLiteral("call=anna_1001"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    const bool answered = app.waitShown(QStringLiteral("ringingCallBar"), 20000)
        && app.click(QStringLiteral("ringingAccept")) && far->waitForLine(QStringLiteral(" CONFIRMED"), 20000)
        && far->waitForTone(440);
    const bool ended = app.click(QStringLiteral("callAction_Hangupcall")) && far->waitForLine(QStringLiteral(" ENDED"))
        && app.waitRoute(QStringLiteral("/core"));
    if (!answered || !ended)
        std::fprintf(stderr, "%s\n%s\n", qPrintable(far->output()), app.transcript().c_str());
    return answered && ended;
}

// VmRSS or VmHWM of a process, in MiB; -1 when it is gone.
double statusMiB(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// The mapped files holding most of the resident pages, largest first ("MiB path").
QStringList largestMappedFiles(qint64 pid, int count)
{
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, double> byFile;
    QString current;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A mapping's first line: address range, permissions, offset, device, inode, path.
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
            current = fields.size() >= 6 && fields[5].startsWith('/') ? QString::fromUtf8(fields[5]) : QString();
            continue;
        }
        if (!current.isEmpty() && fields.size() >= 2 && fields[0] == "Rss:")
            byFile[current] += fields[1].toDouble() / 1024.0;
    }
    QList<QPair<double, QString>> sorted;
    for (auto it = byFile.begin(); it != byFile.end(); ++it)
        sorted.append({ it.value(), it.key() });
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList out;
    for (qsizetype i = 0; i < sorted.size() && i < count; ++i)
        out << QStringLiteral("%1 MiB  %2").arg(sorted[i].first, 6, 'f', 1).arg(sorted[i].second);
    return out;
}

// The server's events, one a second, in a cycle of ten.
class EventMix
{
public:
    EventMix(SimulatorControl &control, QString notify, QString chat)
        : m_control(control)
        , m_notify(notify)
        , m_chat(chat)
    {
    }

    bool pushNext()
    {
        const int step = m_count++ % 10;
        switch (step) {
        case 0: // a client dialog joins the queue ("new_dialog_vrok")
            return bool(m_control.post(QStringLiteral("dialogs/arrive"),
                { { "integrationName", m_count % 20 ? "telegram" : "viber" },
                    { "userName", "Client " + std::to_string(7000 + m_count) },
                    { "lastMessage", "Hello, is anyone there?" } }));
        case 1:
        case 4:
        case 8:
            return push(m_chat, clientMessage());
        case 2:
        case 6: // a colleague goes offline, then online again
            return push(m_notify,
                Json { { "eventid", "staffPresence" },
                    { "text", { { "extensionNumber", "1003" }, { "status", step == 6 } } } });
        case 3:
            return push(m_notify,
                Json { { "eventid", "crmData" },
                    { "text",
                        { { "caller", "38067" + std::to_string(1000000 + m_count) }, { "fullName", "Maria Kowalska" },
                            { "contactLink", "https://crm.example/contacts/901" },
                            { "leadLink", "https://crm.example/leads/77" }, { "dealLink", nullptr },
                            { "integrationIsActive", true }, { "crmDataIsPresent", true } } } });
        case 5:
            return push(
                m_notify, Json { { "eventid", "contactsSyncedMiniCrm" }, { "text", { { "projectId", 4021 } } } });
        case 7:
            return push(m_notify,
                Json { { "eventid", "dialog_transfer_vrok" },
                    { "text", { { "dialog_id", "dlg-40221" }, { "from_manager_fio", "Olena Kovalenko" } } } });
        default: // colleagues took the waiting dialogs: the queue is back as it started
            return m_control.post(QStringLiteral("dialogs/reset"))
                && push(m_notify,
                    Json { { "eventid", "dialog_taken_vrok" },
                        { "text",
                            { { "dialog_id", "dlg-new-" + std::to_string(m_count) }, { "manager_id", "vrok-78" } } } });
        }
    }
    int count() const { return m_count; }

private:
    bool push(const QString &channel, const Json &message)
    {
        const auto answer
            = m_control.post(QStringLiteral("push"), { { "channel", channel.toStdString() }, { "message", message } });
        return answer && answer->value("delivered", 0) > 0;
    }
    // A client's message in one of the open dialogs.
    Json clientMessage()
    {
        if (m_openIds.isEmpty()) {
            if (const auto state = m_control.post(QStringLiteral("dialogs/state")))
                for (const auto &d : (*state)["opened"])
                    m_openIds << QString::fromStdString(d.value("id", std::string()));
            if (m_openIds.isEmpty())
                m_openIds << QStringLiteral("dlg-40210");
        }
        const std::string dialog = m_openIds[m_count % m_openIds.size()].toStdString();
        const std::string id = std::to_string(918000 + m_count);
        return Json { { "eventid", "message_from_vrok" },
            { "text",
                { { "dialog_id", dialog },
                    { "lastMessage",
                        Json::array({ Json { { "message_id", id },
                            { "text", "Is the order ready to be picked up? (" + id + ")" }, { "system", false },
                            { "auto_closed", false },
                            { "timestamp",
                                { { "date", "2026-12-17 10:04:12.114300" }, { "timezone_type", 3 },
                                    { "timezone", "Europe/Kyiv" } } },
                            { "direction", 1 }, { "media", nullptr }, { "error", nullptr },
                            { "dialog_session_id", "ds-7f3c1e0a" } } }) },
                    { "client", "Telegram client 5531029" } } } };
    }

    SimulatorControl &m_control;
    QString m_notify;
    QString m_chat;
    QStringList m_openIds;
    int m_count = 0;
};

void BM_SignedInResidentMemoryUnderPushedEvents(benchmark::State &state)
{
    E2eOptions options;
    options.farEndUsers = { kCaller };
    E2eSession session(options);
    if (!session.ready()) {
        state.SkipWithError(("no end-to-end session: " + session.failure()).toStdString().c_str());
        return;
    }
    SimulatorControl control;
    control.post(QStringLiteral("dialogs/reset"));
    std::unique_ptr<E2eApp> app = session.startApp();
    if (!app->signIn() || !waitForRegisteredLine(*app) || !app->click(QStringLiteral("navTab0"))
        || !app->waitShown(QStringLiteral("MessengerView"))) {
        std::fprintf(stderr, "%s\n", app->transcript().c_str());
        state.SkipWithError("not signed in with the line registered");
        return;
    }
    if (g_afterCall
        && (!answerOneCall(session, *app) || !app->click(QStringLiteral("navTab0"))
            || !app->waitShown(QStringLiteral("MessengerView")))) {
        state.SkipWithError("the call before the run did not go through");
        return;
    }
    QString notify, chat;
    if (const auto channels = control.get(QStringLiteral("/_control/channels")))
        for (const auto &c : (*channels)["channels"]) {
            const QString name = QString::fromStdString(c.get<std::string>());
            if (name.startsWith(QStringLiteral("/notify/")))
                notify = name;
            else if (name.startsWith(QStringLiteral("/chat/")))
                chat = name;
        }
    if (notify.isEmpty() || chat.isEmpty()) {
        state.SkipWithError("the events channels are not open");
        return;
    }
    const qint64 pid = app->process().processId();
    // Settle: the first loads of the main page and the messenger tab.
    waitUntil([] { return false; }, 5000);

    EventMix events(control, notify, chat);
    const qint64 seconds = qint64(g_minutes * 60);
    std::vector<double> series;
    int failedPushes = 0;
    bool registeredAtEnd = false;
    for (auto _ : state) {
        series.push_back(statusMiB(pid, "VmRSS:"));
        std::printf("minute %3d  RSS %6.1f MiB\n", 0, series.back());
        std::fflush(stdout);
        QElapsedTimer clock;
        clock.start();
        for (qint64 second = 1; second <= seconds && app->running(); ++second) {
            failedPushes += events.pushNext() ? 0 : 1;
            const qint64 due = second * 1000;
            waitUntil([&] { return clock.elapsed() >= due; }, int(std::max<qint64>(0, due - clock.elapsed())) + 50);
            if (second % 60 == 0 || second == seconds) {
                series.push_back(statusMiB(pid, "VmRSS:"));
                std::printf("minute %5.1f  RSS %6.1f MiB  (events %d)\n", second / 60.0, series.back(), events.count());
                std::fflush(stdout);
            }
        }
        registeredAtEnd = app->running() && waitForRegisteredLine(*app, 10000);
        state.SetIterationTime(clock.elapsed() / 1000.0);
    }
    const double hwm = statusMiB(pid, "VmHWM:");
    // What the resident pages are: the heap and other private memory, or
    // mapped files (the program's and its libraries' code and data).
    const double anon = statusMiB(pid, "RssAnon:");
    const double file = statusMiB(pid, "RssFile:");
    const double shmem = statusMiB(pid, "RssShmem:");
    std::printf("mapped files with the most resident pages:\n");
    for (const QString &line : largestMappedFiles(pid, 12))
        std::printf("  %s\n", qPrintable(line));
    std::fflush(stdout);
    app->send(QStringLiteral("quit"));
    if (!app->waitExit(15000))
        app->stop();

    if (series.size() < 2 || series.back() < 0) {
        state.SkipWithError("the application ended during the run");
        return;
    }
    // Growth from the end of the first minute (the caches and pools are filled by then) to the end.
    const double first = series.size() > 2 ? series[1] : series[0];
    state.counters["rss_start_MiB"] = series.front();
    state.counters["rss_1min_MiB"] = first;
    state.counters["rss_end_MiB"] = series.back();
    state.counters["rss_peak_MiB"] = hwm;
    state.counters["rss_anon_MiB"] = anon;
    state.counters["rss_file_MiB"] = file;
    state.counters["rss_shmem_MiB"] = shmem;
    state.counters["growth_MiB"] = series.back() - first;
    state.counters["events"] = events.count();
    state.counters["failed_pushes"] = failedPushes;
    state.counters["registered_at_end"] = registeredAtEnd ? 1 : 0;
}
BENCHMARK(BM_SignedInResidentMemoryUnderPushedEvents)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (const QByteArray minutes = qgetenv("TELVANA_BENCH_MINUTES"); !minutes.isEmpty())
        g_minutes = minutes.toDouble();
    // --minutes=N and --after-call are ours; the rest goes to the benchmark library.
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--minutes=", 10) == 0)
            g_minutes = std::atof(argv[i] + 10);
        else if (std::strcmp(argv[i], "--after-call") == 0)
            g_afterCall = true;
        else
            rest.push_back(argv[i]);
    }
    if (g_minutes <= 0)
        g_minutes = 10;
    int restCount = int(rest.size());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
