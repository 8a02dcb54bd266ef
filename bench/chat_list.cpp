// The message list with a conversation of 5,000 messages: building it and its
// first painted frame, and scrolling it from the newest to the oldest end in
// steps of one wheel notch, each step painted (the slowest step, and the steps
// over the 16 ms of one frame at 60 Hz, are reported).
//   bench_chat_list            (QT_QPA_PLATFORM=offscreen unless set)
//   bench_chat_list --check    only those two, failing (exit 1) when the median
//                              build and first paint passes 50 ms or a scroll
//                              frame 16 ms (scripts/test --full runs it)

#include "chat/message_list.h"
#include "chat/parsed_text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

using namespace telvana;
using namespace telvana::chat;

namespace
{

// The figures --check judges, kept by the two benchmarks.
double g_buildMedianMs = -1;
// -1 stands for "not measured" in both figures. The check asks for a value of at least 0, so a
// benchmark that did not run fails it.
double g_slowestFrameMs = -1;

// Builds the list newest first: message i is i half-hours old, so 5,000 messages reach back about
// 104 days. Index 0 is written by "me", which is why the benchmarks take the first message's user
// as the list's own user.
QList<ChatMessage> conversation(int count)
{
    const auto me = std::make_shared<ChatUser>(ChatUser { QStringLiteral("me"), QStringLiteral("Me") });
    const auto other = std::make_shared<ChatUser>(ChatUser { QStringLiteral("c"), QStringLiteral("Client") });
    const QStringList texts = {
        QStringLiteral("Hello! How can I help you?"),
        QStringLiteral("My order has not arrived yet, the tracking number is 123-456-789. Could you check it please?"),
        QStringLiteral("Sure, see example.com/track?id=123456789 or write to support@example.com"),
        QStringLiteral("Thanks 👍"),
        QStringLiteral("A longer message that wraps over several lines in a narrow window, so that the list has rows "
                       "of different heights as a real conversation does."),
    };
    QList<ChatMessage> list;
    list.reserve(count);
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        ChatMessage message;
        // Indexes 0, 3, 6 and so on are mine; the two between them are the client's.
        message.user = i % 3 ? other : me;
        message.createdAt = now.addSecs(-i * 1800);
        message.text = texts[i % texts.size()];
        // Puts a file on messages 7, 57, 107 and so on, which makes 100 of 5,000.
        if (i % 50 == 7) {
            ChatMedia file;
            file.fileName = QStringLiteral("document-%1.pdf").arg(i);
            file.sizeLabel = QStringLiteral("1.20 MB");
            file.statusText = QStringLiteral("Open");
            message.medias = QList<ChatMedia> { file };
        }
        list.append(message);
    }
    return list;
}

void BM_BuildAndFirstPaint(benchmark::State &state)
{
    // Built outside the loop, so making up the conversation is not part of the measured time.
    const QList<ChatMessage> messages = conversation(int(state.range(0)));
    const auto me = messages.first().user;
    double slowest = 0;
    std::vector<double> builds;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // A new list per iteration, so no layout is carried over from the previous one. It is
        // destroyed after the sample has been taken, so its teardown is not in the median.
        MessageList list(me, MessageOptions {}, MessageListOptions {});
        list.resize(400, 710);
        list.setMessages(messages);
        list.show();
        const QImage frame = list.grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());
        builds.push_back(timer.nsecsElapsed() / 1e6);
        slowest = std::max(slowest, builds.back());
    }
    // Sorting puts the median in the middle: of five samples, index 2. With an even count this
    // takes the upper of the two middle values.
    std::sort(builds.begin(), builds.end());
    g_buildMedianMs = builds.empty() ? -1 : builds[builds.size() / 2];
    state.counters["slowest_ms"] = slowest;
    state.counters["median_ms"] = g_buildMedianMs;
}
BENCHMARK(BM_BuildAndFirstPaint)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScrollNewestToOldest(benchmark::State &state)
{
    const QList<ChatMessage> messages = conversation(5000);
    MessageList list(messages.first().user, MessageOptions {}, MessageListOptions {});
    list.resize(400, 710);
    list.setMessages(messages);
    list.show();
    // Paints once before measuring, so the cost of the first frame is not charged to the first
    // scroll step.
    list.grab();
    QScrollBar *bar = list.view()->verticalScrollBar();
    double slowest = 0;
    qint64 frames = 0;
    qint64 overBudget = 0; // frames slower than one refresh at 60 Hz
    for (auto _ : state) {
        // The newest messages are at the maximum of the scroll bar, so scrolling to older ones
        // lowers the value.
        bar->setValue(bar->maximum());
        QElapsedTimer frame;
        // Value and minimum are read afresh on each pass, so the loop follows a range that changes
        // during scrolling. setValue() clamps at the minimum, which ends the loop: from 300 the
        // steps are 180, 60 and 0, three frames.
        while (bar->value() > bar->minimum()) {
            frame.start();
            bar->setValue(bar->value() - 120);
            const QPixmap painted = list.view()->viewport()->grab();
            benchmark::DoNotOptimize(painted.cacheKey());
            const double ms = frame.nsecsElapsed() / 1e6;
            slowest = std::max(slowest, ms);
            // The comparison adds 1 or 0; a frame of exactly 16 ms is not counted.
            overBudget += ms > 16.0;
            ++frames;
        }
    }
    state.counters["frames"] = double(frames);
    state.counters["frames_over_16ms"] = double(overBudget);
    state.counters["slowest_frame_ms"] = slowest;
    g_slowestFrameMs = slowest;
}
BENCHMARK(BM_ScrollNewestToOldest)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TransferProgressUpdate(benchmark::State &state)
{
    QList<ChatMessage> messages = conversation(5000);
    ChatMedia upload;
    upload.fileName = QStringLiteral("upload.pdf");
    upload.isUploading = true;
    upload.progress = 0;
    // Index 0 is the newest message and has no file of its own, so the upload becomes its only
    // attachment.
    messages[0].medias = QList<ChatMedia> { upload };
    MessageList list(messages.first().user, MessageOptions {}, MessageListOptions {});
    list.resize(400, 710);
    list.setMessages(messages);
    list.show();
    list.grab();
    // Raised before use, so progress starts at 0.01 and would wrap to 0 at step 100; the 20
    // iterations reach 0.20. Each one hands over the whole list with one message changed, which is
    // what a progress report costs.
    int step = 0;
    for (auto _ : state) {
        (*messages[0].medias)[0].progress = (++step % 100) / 100.0;
        list.setMessages(messages);
        const QPixmap painted = list.view()->viewport()->grab();
        benchmark::DoNotOptimize(painted.cacheKey());
    }
}
BENCHMARK(BM_TransferProgressUpdate)->Unit(benchmark::kMillisecond)->Iterations(20);

// The two per-row costs: the quick height guess and the exact layout.
void BM_RowEstimate(benchmark::State &state)
{
    const QList<ChatMessage> messages = conversation(5000);
    MessageRowRenderer renderer(MessageOptions {}, nullptr);
    // The clock is read once, so each row is judged against the same current time.
    RowEnvironment env { 380, 400, 710, QDateTime::currentDateTime(), QStringLiteral("me") };
    // Walks the rows in order and starts again after row 4999, so the figure is an average over
    // differing texts and attachments.
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer.estimateHeight(messages, i++ % 5000, env));
}
BENCHMARK(BM_RowEstimate)->Unit(benchmark::kMicrosecond);

void BM_RowExactLayout(benchmark::State &state)
{
    const QList<ChatMessage> messages = conversation(5000);
    MessageRowRenderer renderer(MessageOptions {}, nullptr);
    // The same values as in BM_RowEstimate, so the two per-row figures can be compared.
    RowEnvironment env { 380, 400, 710, QDateTime::currentDateTime(), QStringLiteral("me") };
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer.layout(messages, i++ % 5000, env).height);
}
BENCHMARK(BM_RowExactLayout)->Unit(benchmark::kMicrosecond);

void BM_LinkDetection(benchmark::State &state)
{
    // Holds a bare web address with a path and an e-mail address, so both kinds of link are met in
    // one pass.
    const QString text = QStringLiteral("Sure, see example.com/track?id=123456789 or write to support@example.com");
    for (auto _ : state)
        benchmark::DoNotOptimize(parseLinks(text).size());
}
BENCHMARK(BM_LinkDetection)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Applies only when the variable is unset or empty, so a caller can still choose a real
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<char *> args;
    bool check = false;
    // A writable static array, because the library takes non-const char pointers and the text has
    // to stay valid while it parses them.
    static char filter[] = "--benchmark_filter=BM_BuildAndFirstPaint|BM_ScrollNewestToOldest";
    // Starts at 0 to keep the program name, which the library expects as the first argument.
    // --check is held back, as it is meant for this program.
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--check")
            check = true;
        else
            args.push_back(argv[i]);
    }
    // Added last, so it overrides a filter given earlier on the command line.
    if (check)
        args.push_back(filter);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Without --check the exit code is 0 whatever the figures are.
    if (!check)
        return 0;
    // The unrounded figures are judged, limits included: 50.0 passes, while 50.04 is printed as
    // 50.0 and still reported as too slow.
    const bool buildOk = g_buildMedianMs >= 0 && g_buildMedianMs <= 50.0;
    const bool scrollOk = g_slowestFrameMs >= 0 && g_slowestFrameMs <= 16.0;
    std::printf("5,000 messages: build and first paint %.1f ms (median, limit 50): %s; slowest scroll frame %.1f ms "
                "(limit 16): %s\n",
        g_buildMedianMs, buildOk ? "ok" : "TOO SLOW", g_slowestFrameMs, scrollOk ? "ok" : "TOO SLOW");
    return buildOk && scrollOk ? 0 : 1;
}
