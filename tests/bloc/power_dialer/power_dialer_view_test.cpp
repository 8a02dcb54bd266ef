// The power-dialer strip offscreen: what it shows and offers for each state,
// the events its buttons send, and when it opens the call screen.
#include "bloc/power_dialer/power_dialer_view.h"
#include "ui/buttons/power_dialer_buttons.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Checks the strip's rules first as plain functions of the state and then through a real widget
// that is given the states in turn. This helper builds the loaded states for both. Access and
// numbers default to true, so a case names them only when one is missing, and each state carries
// the same row, whose number the call screen is later expected to open with.
PowerDialerLoadedState loaded(
    bool started, bool paused, bool timer, int seconds, bool access = true, bool numbers = true)
{
    PowerDialerLoadedState s;
    s.isStarted = started;
    s.isPaused = paused;
    s.isTimer = timer;
    s.timeToCall = seconds;
    s.hasAccessToPowerDialer = access;
    s.campaignsHasNumbersForPowerDialer = numbers;
    s.powerDialerData = PowerDialer { 501, QStringLiteral("380671000501"), false, QString() };
    return s;
}

} // namespace

TEST(PowerDialerView, ShowsAndOffersWhatTheStateSays)
{
    // A look lists visibility, title and subtitle, then whether the start, next and pause buttons
    // are offered.
    struct Case {
        const char *why;
        PowerDialerState state;
        PowerDialerPanelLook look;
    };
    // The countdown is shown as minutes and seconds: 75 is one minute and 15 seconds, hence 01:15.
    // An empty look stands for a hidden strip, which missing access brings about even when the
    // dialer has started.
    const Case cases[] = {
        { "idle", loaded(false, false, false, 0), { true, "Power Dialer", "", true, false, false } },
        { "dialling", loaded(true, false, false, 0), { true, "Power Dialer", "", false, false, true } },
        { "counting down 75 s", loaded(true, false, true, 75),
            { true, "Power Dialer", "Next call in: 01:15", false, true, true } },
        { "counting down 300 s", loaded(true, false, true, 300),
            { true, "Power Dialer", "Next call in: 05:00", false, true, true } },
        { "paused", loaded(true, true, false, 0), { true, "Power Dialer - paused", "", true, false, false } },
        { "no access", loaded(true, false, false, 0, false, true), {} },
        { "no numbers", loaded(false, false, false, 0, true, false), {} },
        { "loading", PowerDialerLoadingState {}, { true, "Power Dialer - waiting...", "", false, false, false } },
        { "error", PowerDialerErrorState {}, { true, "Power Dialer", "Unknown error", true, false, false } },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(powerDialerPanelLook(c.state), c.look) << c.why;
        QWidget host;
        // The host owns the view and deletes it at the end of each round, so each case starts with
        // a widget that has rendered nothing.
        auto &view = *new PowerDialerView([](const PowerDialerEvent &) {}, nullptr, false, &host);
        view.render(c.state);
        // The host is never shown, so isVisible() would be false in each case. isHidden() tells
        // whether the view itself was hidden.
        EXPECT_EQ(!view.isHidden(), c.look.visible) << c.why;
        // For a hidden strip the labels and buttons do not matter, so they are left unchecked.
        if (!c.look.visible)
            continue;
        EXPECT_EQ(view.titleLabel()->text(), c.look.title) << c.why;
        EXPECT_EQ(view.countdownLabel()->text(), c.look.subtitle) << c.why;
        EXPECT_EQ(!view.startButton()->isHidden(), c.look.start) << c.why;
        EXPECT_EQ(!view.nextButton()->isHidden(), c.look.next) << c.why;
        EXPECT_EQ(!view.pauseButton()->isHidden(), c.look.pause) << c.why;
    }
}

// The next button sends the same start event as the start button: skipping the rest of a countdown
// is simply another start.
TEST(PowerDialerView, ButtonsSendStartAndPause)
{
    QStringList sent;
    PowerDialerView view(
        [&](const PowerDialerEvent &e) {
            if (std::holds_alternative<PowerDialerStartEvent>(e))
                sent << QStringLiteral("start");
            else if (std::holds_alternative<PowerDialerSetPauseEvent>(e))
                sent << QStringLiteral("pause");
        },
        nullptr);
    // Each button is clicked in a state that offers it: next and pause during the countdown, start
    // once paused.
    view.render(loaded(true, false, true, 10));
    view.nextButton()->click();
    view.pauseButton()->click();
    view.render(loaded(true, true, false, 0));
    view.startButton()->click();
    EXPECT_EQ(sent, (QStringList { "start", "pause", "start" }));
}

TEST(PowerDialerView, OpensTheCallScreenWhenADialStartsOnTheMainPage)
{
    struct Case {
        const char *why;
        bool canGoBack;
        // Empty when the strip has not rendered a state before.
        std::optional<PowerDialerState> previous;
        PowerDialerState current;
        bool opens;
    };
    // The cases that open the screen are started, have timeToCall at 0, come after an earlier
    // state and have no page above. This is why the two pauses differ: while dialling nothing is
    // left to count and the screen opens, but a countdown paused at 20 has no call to show.
    const Case cases[] = {
        { "start after waiting", false, PowerDialerState(PowerDialerLoadingState {}), loaded(true, false, false, 0),
            true },
        { "countdown reached 0", false, PowerDialerState(loaded(true, false, true, 1)), loaded(true, false, true, 0),
            true },
        { "first state shown", false, std::nullopt, loaded(true, false, false, 0), false },
        { "a page lies above", true, PowerDialerState(PowerDialerLoadingState {}), loaded(true, false, false, 0),
            false },
        { "pause while dialling", false, PowerDialerState(loaded(true, false, false, 0)), loaded(true, true, false, 0),
            true },
        { "pause during countdown", false, PowerDialerState(loaded(true, false, true, 20)),
            loaded(true, true, false, 20), false },
        { "idle", false, PowerDialerState(PowerDialerErrorState {}), loaded(false, false, false, 0), false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(powerDialerOpensCallScreen(c.canGoBack, c.previous, c.current), c.opens) << c.why;

    // The strip opens it after the frame, for the row's number, once.
    QStringList opened;
    PowerDialerView view([](const PowerDialerEvent &) {}, nullptr);
    view.setCanGoBack([] { return false; });
    view.setOpenCallScreen([&](const QString &number) { opened << number; });
    // Gives the strip an earlier state. Without it the next render would be the first state shown,
    // which opens nothing.
    view.render(PowerDialerLoadingState {});
    view.render(loaded(true, false, false, 0));
    // render() only queues the opening, so nothing has happened until the event loop runs.
    EXPECT_TRUE(opened.isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(opened, QStringList { "380671000501" });
    // Rendering an equal state again must not count as a new dial.
    view.render(loaded(true, false, false, 0));
    QApplication::processEvents();
    EXPECT_EQ(opened.size(), 1);

    // A panel built while a call is dialled has seen no state before: it
    // does not open the call screen.
    PowerDialerView fresh([](const PowerDialerEvent &) {}, nullptr);
    fresh.setCanGoBack([] { return false; });
    fresh.setOpenCallScreen([&](const QString &number) { opened << number; });
    fresh.render(loaded(true, false, false, 0));
    QApplication::processEvents();
    // The list is shared with the first view, whose single entry is still in it. A second entry
    // would mean that this view opened the screen.
    EXPECT_EQ(opened.size(), 1);

    // Inside the call screen it never opens another.
    PowerDialerView inCall([](const PowerDialerEvent &) {}, nullptr, true);
    inCall.setOpenCallScreen([&](const QString &number) { opened << number; });
    // These are the same two states that made the first view open the screen.
    inCall.render(PowerDialerLoadingState {});
    inCall.render(loaded(true, false, false, 0));
    QApplication::processEvents();
    EXPECT_EQ(opened.size(), 1);
}
