// The call screen: from the VoIP state that asks the main page to open it by
// itself (a dialled number, a tapped notification) to its first paint, and
// the resident memory after 100 calls that each open, tick, end and close the
// screen through the main page's call bars.
#include "bloc/call/call_view.h"
#include "bloc/core/core_call_bars_view.h"
#include "bloc/inside_info_crm/inside_info_crm_view.h"
#include "ui/navigator/navigator.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <unistd.h>

using namespace telvana;

namespace
{

class Flag : public SipCallHandle
{
public:
    bool isOnHold() const override { return false; }
};

// Takes the second field of statm, the resident page count, and turns it into kilobytes: with
// 4096-byte pages, 2500 pages give 2500 * 4 = 10000. A result of 0 means that the file could not
// be opened or had fewer than two fields.
long residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The main page with its call bars; the bars push the call screen.
struct MainPage {
    Navigator navigator;
    CoreWaitingCallListCallBarView *bars = nullptr;
    // Null until openCallScreen runs. ring() resets it, so a non-null value tells the waiting
    // loops that the screen of the current call has been pushed.
    CallView *opened = nullptr;
    // Both views are rendered from this one state, and the send callbacks write their flags back
    // into it.
    VoIPState state;

    MainPage()
    {
        navigator.resize(400, 710);
        // Lets show() lay the widget out as a visible one without putting a window on the screen.
        navigator.setAttribute(Qt::WA_DontShowOnScreen);
        // The root page has to be pushed before the bars are built, because they are given the
        // current page, and the links compare route names with "/core".
        navigator.push(new QWidget, QStringLiteral("/core"));
        CallBarLinks links;
        // Writes the bars' answers back into the state. Nothing is rendered from here, so the new
        // values take effect at the next render().
        links.send = [this](const VoIPEvent &event) {
            if (const auto *route = std::get_if<AutoRouteToCallViewEvent>(&event))
                state.isAutoRouteToCallView = route->isAutoRouteToCallView;
            else if (std::holds_alternative<CloseCallViewVoIPEvent>(event))
                state.isCloseCallView = false;
        };
        links.navigatorCanPop = [this] { return navigator.currentRouteName() != QStringLiteral("/core"); };
        links.currentPageName = [this] { return navigator.currentRouteName(); };
        // The number passed in is ignored; the screen takes its content from the shared state.
        links.openCallScreen = [this](const QString &) {
            CallViewLinks call;
            call.send = [this](const VoIPEvent &event) {
                if (std::holds_alternative<CloseCallViewVoIPEvent>(event))
                    state.isCloseCallView = false;
            };
            call.callViewRoute = [] { return std::optional<QString>(CallView::routeName()); };
            call.telephonyData
                = [](const QString &) { return TelephonyData::dummy(QStringLiteral("Olena Shevchenko")); };
            call.crmCard = [](const QString &number, const std::optional<CRMCallData> &) -> QWidget * {
                auto *card = new InsideInfoCRMView([](const InsideInfoCRMEvent &) {}, number);
                // The loaded state is set by hand, because the card's event callback is empty and
                // nothing would answer a request to load.
                card->render(InsideInfoCRMLoadedState { number, CRMCallData {}, false });
                return card;
            };
            opened = new CallView(call);
            navigator.push(opened, CallView::routeName());
            // Rendered right after the push, so the screen has content even if no further
            // MainPage::render() comes before the first paint.
            opened->render(state);
        };
        bars = new CoreWaitingCallListCallBarView(links, true, navigator.currentPage());
        navigator.show();
    }

    void render()
    {
        // The bars go first because they may react to the state by opening the screen. The route
        // check below covers the time after a close, when `opened` still holds the pointer of a
        // screen that has left the navigator.
        bars->render(state);
        if (opened && navigator.currentRouteName() == CallView::routeName())
            opened->render(state);
    }

    // A call ringing in, with the request to open the call screen.
    void ring(int n)
    {
        auto call = std::make_shared<ExtendedCall>();
        call->id = QStringLiteral("call-%1").arg(n);
        // Starting from 1000000 keeps the suffix at seven digits: n = 100 gives 380501000100.
        call->number = QStringLiteral("38050%1").arg(1000000 + n);
        call->extendedType = ExtendedCallTypes::incoming;
        call->extendedStatus = ExtendedCallStatuses::connecting;
        call->call = std::make_shared<Flag>();
        // A fresh state drops the calls and flags left by the previous call.
        VoIPState next;
        // Both maps and activeCall share one call object, so a later status change through one
        // pointer is seen through the others.
        next.calls->insert(call->id, call);
        next.callingCalls->insert(call->id, call);
        next.activeCall = call;
        next.isAutoRouteToCallView = true;
        next.user.host = QStringLiteral("northwind.example");
        state = next;
        // Cleared before render(), since the screen may be opened inside it; clearing afterwards
        // would lose the new pointer and leave the callers waiting.
        opened = nullptr;
        render();
    }
};

void BM_AutoRouteToFirstPaint(benchmark::State &bench)
{
    MainPage page;
    int n = 0;
    for (auto _ : bench) {
        QElapsedTimer timer;
        timer.start();
        page.ring(++n);
        // The push may come from the event loop and not from within ring(), so events are run
        // until it has happened.
        while (!page.opened)
            QCoreApplication::processEvents();
        // Grabbing paints synchronously, so the time read next includes layout and painting. The
        // pop and its events come after the reading and are not counted.
        QPixmap shot = page.navigator.grab();
        bench.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(shot);
        page.navigator.pop();
        QCoreApplication::processEvents();
    }
    bench.SetLabel("ringing call, auto-route to the painted call screen");
}

// One call through the screen: ring, open, answer, five ticks, end, close.
void oneCall(MainPage &page, int n)
{
    page.ring(n);
    while (!page.opened)
        QCoreApplication::processEvents();
    // Keeps its own reference, so the call can still be changed after it leaves the maps.
    const ExtendedCallPtr call = page.state.activeCall;
    call->extendedStatus = ExtendedCallStatuses::progress;
    call->callStart = QDateTime::currentMSecsSinceEpoch();
    // Answering empties the ringing list by putting a new map in place; a state copied earlier
    // keeps the old one.
    page.state.callingCalls = std::make_shared<CallMap>();
    for (int tick = 0; tick < 5; ++tick) {
        page.state.activeCallsSessionTime = tick;
        page.render();
        page.navigator.grab();
    }
    // The ended call is rendered before the close request is raised, so the screen passes through
    // its ended state first.
    call->extendedStatus = ExtendedCallStatuses::ended;
    page.state.calls->remove(call->id);
    page.render();
    page.state.isCloseCallView = true;
    page.render();
    while (page.navigator.currentRouteName() != QStringLiteral("/core"))
        QCoreApplication::processEvents();
    // processEvents() does not deliver deferred deletions when no event loop is running, so they
    // are sent here. Without this, closed screens awaiting deletion would pile up and count as
    // growth.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_ResidentMemoryAfter100Calls(benchmark::State &bench)
{
    for (auto _ : bench) {
        MainPage page;
        for (int i = 0; i < 5; ++i) // warm the caches (fonts, pictures)
            oneCall(page, i);
        // The baseline follows the warm-up calls, so one-time caches stay out of the growth. The
        // numbers 100 to 199 do not repeat the warm-up ids 0 to 4.
        const long before = residentKb();
        for (int i = 0; i < 100; ++i)
            oneCall(page, 100 + i);
        const long after = residentKb();
        bench.counters["rss_kb"] = double(after);
        bench.counters["growth_kb"] = double(after - before);
    }
}

} // namespace

BENCHMARK(BM_AutoRouteToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ResidentMemoryAfter100Calls)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin while being constructed. It
    // replaces a value already set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
