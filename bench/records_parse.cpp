// Parsing speed of the messenger's two largest answers: one history page of 25
// messages and an open-dialog list of 200 dialogs (made from the golden list by
// repeating its ten dialogs under new ids).
#include "models/messenger_dialog.h"
#include "models/messenger_dialog_chat.h"

#include <QFile>
#include <benchmark/benchmark.h>

using namespace telvana;

namespace
{

std::string fixtureText(const char *name)
{
    QFile file(QStringLiteral(TELVANA_SOURCE_DIR "/tests/fixtures/service/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll().toStdString();
}

// The service's answer as it arrives: the golden result in a JSON-RPC envelope.
std::string envelope(Json result)
{
    Json answer = Json::object();
    answer["jsonrpc"] = "2.0";
    answer["id"] = "1";
    answer["result"] = std::move(result);
    return answer.dump();
}

const std::string &historyPageText()
{
    static const std::string text = envelope(json::parse(fixtureText("messenger_history_page.json")));
    return text;
}

const std::string &dialogListText()
{
    static const std::string text = [] {
        const Json ten = json::parse(fixtureText("messenger_opened_dialogs.json"));
        Json list = Json::array();
        for (int i = 0; i < 200; ++i) {
            Json d = ten[static_cast<std::size_t>(i % ten.size())];
            d["id"] = "dlg-" + std::to_string(50000 + i);
            d["external_chat_id"] = std::to_string(77000000 + i);
            list.push_back(std::move(d));
        }
        return envelope(std::move(list));
    }();
    return text;
}

QList<MessengerDialog> readDialogs(const Json &answer)
{
    return json::reqList<MessengerDialog>(answer, "result", MessengerDialog::fromJson);
}

} // namespace

// Text to record: what the messenger provider does with a history answer.
static void BM_HistoryPage25_FromText(benchmark::State &state)
{
    const std::string &text = historyPageText();
    for (auto _ : state) {
        const Json answer = json::parse(text);
        auto chat = MessengerDialogChat::fromJson(answer["result"], QStringLiteral("dlg-40210"));
        benchmark::DoNotOptimize(chat);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HistoryPage25_FromText);

// The record reading alone, from decoded JSON.
static void BM_HistoryPage25_FromJson(benchmark::State &state)
{
    const Json answer = json::parse(historyPageText());
    for (auto _ : state) {
        auto chat = MessengerDialogChat::fromJson(answer["result"], QStringLiteral("dlg-40210"));
        benchmark::DoNotOptimize(chat);
    }
}
BENCHMARK(BM_HistoryPage25_FromJson);

static void BM_DialogList200_FromText(benchmark::State &state)
{
    const std::string &text = dialogListText();
    for (auto _ : state) {
        const Json answer = json::parse(text);
        auto dialogs = readDialogs(answer);
        benchmark::DoNotOptimize(dialogs);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DialogList200_FromText);

static void BM_DialogList200_FromJson(benchmark::State &state)
{
    const Json answer = json::parse(dialogListText());
    for (auto _ : state) {
        auto dialogs = readDialogs(answer);
        benchmark::DoNotOptimize(dialogs);
    }
}
BENCHMARK(BM_DialogList200_FromJson);

BENCHMARK_MAIN();
