// The call screen offscreen: what it shows for VoIP states, what its keys
// send, how it closes itself, how a transfer's outcome is reported, and the
// create-contact sheet's two modes.
#include "../core/call_fixtures.h"
#include "bloc/call/call_view.h"
#include "bloc/call/components/call_sheets_modal.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snack_bar_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

using K = CallActionKey;
using S = ExtendedCallStatuses;
using T = ExtendedCallTypes;

// Fixed present time in milliseconds, given to the view as its clock so that durations come out
// exact. talking() starts its call 65'000 before it, which the screen shows as 01 min 05 sec.
constexpr qint64 kNow = 1'700'000'000'000;

// Puts a real CallView into a navigator and replaces its links with lambdas that record what was
// asked. A test sets the plain fields, renders a state, taps, then reads the recordings back. The
// links read closeWindows, route and entry when they are called, so changing a field later affects
// the next call. The lambdas capture this, so a Screen must stay where it was built and not be
// copied or moved.
struct Screen {
    Navigator navigator;
    QList<VoIPEvent> events;
    bool closeWindows = false;
    // Route name the view gets when it asks where it was opened. Resetting it stands for a route
    // that was not recorded.
    std::optional<QString> route = QStringLiteral("CallView");
    // Returned for whatever number is looked up, since the link ignores its argument.
    TelephonyData entry;
    QStringList opened; // sheets and pages asked for
    // Gets one number per card built, so its size also counts how often the insight was built.
    QStringList crmCards;
    // Entries read visitor|phone; an empty visitor leaves a leading bar, as in "|10155".
    QStringList visitorCards;
    // Not to be used once its route has closed, because the widget is deleted then. A test that
    // goes on after the close holds a QPointer instead.
    CallView *view = nullptr;

    explicit Screen(std::optional<QString> number = std::nullopt)
    {
        navigator.resize(400, 710);
        // A page below the call screen, so that closing the screen has somewhere to return to and
        // the tests can recognise it by name.
        navigator.push(new QWidget, QStringLiteral("/core"));
        CallViewLinks links;
        // Events are only recorded and nothing answers them: the call state stays as it is until a
        // test changes it and renders again.
        links.send = [this](const VoIPEvent &e) { events << e; };
        links.closeWindows = [this] { return closeWindows; };
        links.callViewRoute = [this] { return route; };
        links.telephonyData = [this](const QString &) { return entry; };
        links.crmCard = [this](const QString &n, const std::optional<CRMCallData> &) -> QWidget * {
            crmCards << n;
            return new QLabel(QStringLiteral("crm ") + n);
        };
        links.visitorCard = [this](const QString &visitor, const QString &phone) -> QWidget * {
            visitorCards << visitor + QStringLiteral("|") + phone;
            return new QLabel(QStringLiteral("visitor"));
        };
        links.openTransferSheet = [this] { opened << QStringLiteral("transfer"); };
        links.openNewCallSheet = [this] { opened << QStringLiteral("new call"); };
        links.openDialerSheet = [this] { opened << QStringLiteral("dialer"); };
        links.openCreateContact = [this](const QString &n, const TelephonyData &, qint64 project) {
            opened << QStringLiteral("create %1 %2").arg(n).arg(project);
        };
        links.openEditContact
            = [this](qint64 id, const QString &n) { opened << QStringLiteral("edit %1 %2").arg(id).arg(n); };
        links.openSms = [this](const QString &phone, const QString &visitor) {
            opened << QStringLiteral("sms ") + phone + QStringLiteral("|") + visitor;
        };
        view = new CallView(links, std::move(number));
        view->setClock([] { return kNow; });
        navigator.push(view, QStringLiteral("CallView"));
        navigator.show();
    }
    void render(const VoIPState &state) { view->render(state); }
    // Gives an empty string both when there is no host and when no message is current, so an empty
    // result means nothing is announced.
    QString snackBar() const
    {
        SnackBarHost *host = navigator.snackBarHost();
        return host && host->current() ? host->current()->message : QString();
    }
    // Picks the recorded events of one type, in the order sent. get_if yields null for the other
    // alternatives of the variant, which skips them.
    template <class E> QList<E> sent() const
    {
        QList<E> out;
        for (const auto &e : events)
            if (const E *x = std::get_if<E>(&e))
                out << *x;
        return out;
    }
    // render() returns without running the event loop, so queued work such as deleting a closed
    // page needs this short wait before a test looks at the outcome.
    void settle() { QTest::qWait(20); }
};

// Builds a new call "7" each time, in progress and active. Two calls with the same arguments
// therefore give equal content in separate objects, and a test may alter its own state freely.
VoIPState talking(T type = T::outgoing, const QString &number = QStringLiteral("380501112233"))
{
    const ExtendedCallPtr call = makeCall(QStringLiteral("7"), S::progress, type);
    call->number = number;
    call->callStart = kNow - 65'000;
    VoIPState state = voipWith({ call }, {}, QStringLiteral("7"));
    state.user.host = QStringLiteral("northwind.example");
    // Comes back as the project argument of openCreateContact, hence the 42 in "create
    // 380501112233 42".
    state.user.id = 42;
    return state;
}

TEST(CallView, ShowsTheActiveCall)
{
    Screen s;
    s.entry.name = QStringLiteral("Olena Koval");
    s.entry.organizations = QStringLiteral("Northwind");
    s.entry.to = QStringLiteral("380441234567");
    s.render(talking());
    EXPECT_EQ(s.view->nameText(), QStringLiteral("Olena Koval"));
    EXPECT_EQ(s.view->organizationsText(), QStringLiteral("Northwind"));
    EXPECT_EQ(s.view->statusText(), QStringLiteral("Progress"));
    EXPECT_EQ(s.view->durationText(), QStringLiteral("01 min  05 sec "));
    // The label takes the user's host, although the entry has a number of its own in its to field.
    EXPECT_EQ(s.view->callerLabelText(), QStringLiteral("To: northwind.example"));
    EXPECT_EQ(s.view->callerDirections().size(), 1);
    EXPECT_EQ(s.view->background(), 0xFF59B75Cu);
    // List equality also checks the order, so this fixes the position of the keys in the bar.
    EXPECT_EQ(s.view->actionKeys(), (QList<K> { K::sendSms, K::transfer, K::hangUp, K::mute, K::pause }));
    EXPECT_NE(s.view->controlsRow(), nullptr);
    // An external number: the CRM card and the visitor card with the entry's visitor.
    EXPECT_EQ(s.crmCards, QStringList { QStringLiteral("380501112233") });
    EXPECT_EQ(s.visitorCards, QStringList { QStringLiteral("|380501112233") });

    // The duration ticks with the state.
    s.view->setClock([] { return kNow + 10'000; });
    s.render(talking());
    EXPECT_EQ(s.view->durationText(), QStringLiteral("01 min  15 sec "));
    // The same number and visitor: the insight is not built again.
    EXPECT_EQ(s.crmCards.size(), 1);
}

TEST(CallView, KeysSendTheirEventsAndOpenTheirSheets)
{
    struct Case {
        K key;
        // Counts the events of one tap without looking at their kinds; keys that open a sheet send
        // none.
        int events;
        const char *opened;
    };
    const Case cases[] = {
        { K::hangUp, 1, "" },
        { K::mute, 2, "" },
        { K::pause, 2, "" },
        { K::transfer, 0, "transfer" },
        { K::sendSms, 0, "sms 380501112233|GA.5" },
    };
    for (const Case &c : cases) {
        // A new screen for each key, so the counts start from zero and no earlier tap shows up in
        // them.
        Screen s;
        s.entry.clientId = QStringLiteral("GA.5");
        s.render(talking());
        // The cast gives null when the key is missing from the bar, so the assertion stops the
        // test before the click.
        auto *button = qobject_cast<QAbstractButton *>(s.view->actionButton(c.key));
        ASSERT_NE(button, nullptr) << callActionTooltipKey(c.key).toStdString();
        EXPECT_EQ(button->toolTip(), callActionTooltipKey(c.key));
        button->click();
        EXPECT_EQ(s.events.size(), c.events) << callActionTooltipKey(c.key).toStdString();
        EXPECT_EQ(s.opened.join(u','), QString::fromLatin1(c.opened));
    }
    // The in-call controls.
    Screen s;
    s.render(talking());
    qobject_cast<QAbstractButton *>(s.view->newCallButton())->click();
    qobject_cast<QAbstractButton *>(s.view->dialerButton())->click();
    qobject_cast<QAbstractButton *>(s.view->createContactButton())->click();
    // With a contact id in the entry, the same button opens the edit sheet with that id instead of
    // the create sheet.
    s.entry.contactId = 77;
    s.render(talking());
    qobject_cast<QAbstractButton *>(s.view->createContactButton())->click();
    EXPECT_EQ(s.opened,
        (QStringList { QStringLiteral("new call"), QStringLiteral("dialer"), QStringLiteral("create 380501112233 42"),
            QStringLiteral("edit 77 380501112233") }));
}

TEST(CallView, RingingInDialingOutAndListenIn)
{
    {
        Screen s;
        VoIPState state = voipWith({ makeCall(QStringLiteral("7"), S::connecting, T::incoming) },
            { QStringLiteral("7") }, QStringLiteral("7"));
        s.render(state);
        EXPECT_EQ(s.view->background(), 0xFF2F80EDu);
        EXPECT_EQ(s.view->statusText(), QStringLiteral("Connecting"));
        qobject_cast<QAbstractButton *>(s.view->actionButton(K::pickUp))->click();
        // The pick-up above was only recorded, so the call is still connecting and hanging up
        // declines it. For a call in progress, as in the next block, the same key sends the end
        // event.
        qobject_cast<QAbstractButton *>(s.view->actionButton(K::hangUp))->click();
        ASSERT_EQ(s.sent<AcceptCallControlVoIPEvent>().size(), 1);
        EXPECT_EQ(s.sent<DeclineCallControlVoIPEvent>().size(), 1);
    }
    {
        // A listen-in call: no controls row, no SMS, transfer or hold.
        Screen s;
        s.render(talking(T::deepLinkSpy));
        EXPECT_EQ(s.view->controlsRow(), nullptr);
        EXPECT_EQ(s.view->actionKeys(), (QList<K> { K::hangUp, K::mute }));
        qobject_cast<QAbstractButton *>(s.view->actionButton(K::hangUp))->click();
        EXPECT_EQ(s.sent<EndCallControlVoIPEvent>().size(), 1);
    }
    {
        // An internal number: no CRM card; the visitor card gets no visitor.
        Screen s;
        VoIPState state = talking(T::outgoing, QStringLiteral("10155"));
        // The call does carry a visitor id, so the empty visitor expected below shows that it is
        // held back for an internal number.
        state.activeCall->clientId = QStringLiteral("GA.1");
        s.render(state);
        EXPECT_TRUE(s.crmCards.isEmpty());
        EXPECT_EQ(s.visitorCards, QStringList { QStringLiteral("|10155") });
    }
}

TEST(CallView, TheRoutesNumberCountsForTheFirstBuildOnly)
{
    Screen s(QStringLiteral("380671234567"));
    // The active call has another number, yet the one given to the constructor wins on this first
    // build. The next build follows the call, and the changed number makes the insight be built a
    // second time.
    s.render(talking());
    EXPECT_EQ(s.view->insightNumber(), QStringLiteral("380671234567"));
    s.render(talking());
    EXPECT_EQ(s.view->insightNumber(), QStringLiteral("380501112233"));
    EXPECT_EQ(s.crmCards, (QStringList { QStringLiteral("380671234567"), QStringLiteral("380501112233") }));
}

TEST(CallView, ClosesItselfWhenAskedButNotWhileTheCloseConfirmationIsOpen)
{
    Screen s;
    VoIPState state = talking();
    s.render(state);
    s.settle();
    ASSERT_EQ(s.navigator.currentRouteName(), QStringLiteral("CallView"));

    state.isCloseCallView = true;
    // Stands for the open close confirmation: the request in the state must then neither close the
    // route nor send the close event.
    s.closeWindows = true;
    s.render(state);
    s.settle();
    EXPECT_EQ(s.navigator.currentRouteName(), QStringLiteral("CallView"));
    EXPECT_TRUE(s.sent<CloseCallViewVoIPEvent>().isEmpty());

    // The first build after the confirmation is gone closes it, once.
    s.closeWindows = false;
    QPointer<CallView> view = s.view;
    view->render(state);
    // Rendered again before the event loop has run, while the view still exists but is already
    // closing. This must not send a second close event.
    view->render(state);
    s.settle();
    EXPECT_EQ(s.navigator.currentRouteName(), QStringLiteral("/core"));
    EXPECT_TRUE(view.isNull());
    const auto closes = s.sent<CloseCallViewVoIPEvent>();
    ASSERT_EQ(closes.size(), 1);
    EXPECT_FALSE(closes.front().isCloseCallView);
}

TEST(CallView, ARouteNotRecordedPopsTheTopAndAnEndedCallClosesAtOnce)
{
    {
        // Opened late for a call that has already ended and left the map: never an empty card.
        Screen s;
        VoIPState over;
        // Only activeCall is set; the call is never put into the calls map.
        over.activeCall = makeCall(QStringLiteral("7"), S::ended);
        s.render(over);
        s.settle();
        EXPECT_EQ(s.navigator.currentRouteName(), QStringLiteral("/core"));
        EXPECT_EQ(s.sent<CloseCallViewVoIPEvent>().size(), 1);
    }
    {
        // The call ends while the screen is open: the ended state, no action bar.
        Screen s;
        s.route.reset();
        VoIPState state = talking();
        s.render(state);
        state.activeCall->extendedStatus = S::ended;
        // activeCall still points to the call after it leaves the map, so the screen can go on
        // showing its name and the ended state.
        state.calls->remove(QStringLiteral("7"));
        s.render(state);
        s.settle();
        // The screen stays because it had already shown this call alive. In the block above the
        // first render found the call over, and it closed at once.
        EXPECT_EQ(s.navigator.currentRouteName(), QStringLiteral("CallView"));
        EXPECT_EQ(s.view->statusText(), QStringLiteral("Ended"));
        EXPECT_EQ(s.view->background(), 0xFF4FA352u);
        EXPECT_TRUE(s.view->actionKeys().isEmpty());
        EXPECT_FALSE(s.view->nameText().isEmpty());
        // Three seconds later the VoIP state asks; no route recorded: the top is popped.
        state.isCloseCallView = true;
        s.render(state);
        s.settle();
        EXPECT_EQ(s.navigator.currentRouteName(), QStringLiteral("/core"));
    }
}

TEST(CallView, ATransferIsAnnouncedOnlyOnceTheFarEndTookIt)
{
    {
        Screen s;
        VoIPState state = talking();
        s.render(state);
        s.view->watchTransfer(QStringLiteral("1003"));
        // Watching alone announces nothing: the call is still in progress, so the outcome is open.
        s.render(state);
        EXPECT_TRUE(s.snackBar().isEmpty());
        // Taken: the call is ended and leaves.
        state.activeCall->extendedStatus = S::ended;
        state.calls->remove(QStringLiteral("7"));
        s.render(state);
        EXPECT_EQ(s.snackBar(), QStringLiteral("Transfer to 1003"));
    }
    {
        Screen s;
        VoIPState state = talking();
        s.render(state);
        s.view->watchTransfer(QStringLiteral("1003"));
        // Refused: the failure notice shows and the call stays.
        s.view->present(
            VoIPPresentationAlert { QStringLiteral("The call could not be transferred, it stays with you") });
        EXPECT_EQ(s.snackBar(), QStringLiteral("The call could not be transferred, it stays with you"));
        // The same ending as in the first block. The refusal has ended the watch, so the failure
        // notice is not replaced by "Transfer to 1003".
        state.activeCall->extendedStatus = S::ended;
        state.calls->remove(QStringLiteral("7"));
        s.render(state);
        EXPECT_EQ(s.snackBar(), QStringLiteral("The call could not be transferred, it stays with you"));
    }
    {
        // Hung up by hand meanwhile: no transfer to announce.
        Screen s;
        VoIPState state = talking();
        s.render(state);
        s.view->watchTransfer(QStringLiteral("1003"));
        // Hanging up here drops the watch, so the ending that follows is not taken for a completed
        // transfer.
        s.view->tapAction(K::hangUp);
        state.activeCall->extendedStatus = S::ended;
        state.calls->remove(QStringLiteral("7"));
        s.render(state);
        EXPECT_TRUE(s.snackBar().isEmpty());
    }
}

TEST(CallView, CopyAndTheExternalCrm)
{
    Screen s;
    VoIPState state = talking(T::outgoing, QStringLiteral("+38 (050) 111-22-33"));
    s.render(state);
    s.view->tapCopy();
    // The clipboard gets digits only: "+38 (050) 111-22-33" becomes 380501112233.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("380501112233"));
    s.settle();
    EXPECT_EQ(s.snackBar(), QStringLiteral("Number copied to clipboard"));

    // With an external CRM the contact button only shows a notice and opens neither the create nor
    // the edit sheet.
    state.user.crmIntegrationExists = true;
    s.render(state);
    s.view->tapCreateOrEditContact();
    s.settle();
    EXPECT_EQ(s.snackBar(), QStringLiteral("Not implement"));
    EXPECT_TRUE(s.opened.isEmpty());
}

TEST(CallView, BackGoesDownToTheMainPage)
{
    Screen s;
    s.navigator.push(new QWidget, QStringLiteral("other"));
    // The call screen lies under another page here; back from it still returns to the first route.
    s.view->render(talking());
    s.view->tapBack();
    // Three pages were stacked: the first route, the call screen and the one above it. One tap
    // removes the upper two.
    EXPECT_EQ(s.navigator.depth(), 1);
    EXPECT_EQ(s.sent<CloseCallViewVoIPEvent>().size(), 1);
}

TEST(CallCreateContactSheet, StartsInTheActionModeAndSwitchesToSelect)
{
    Navigator navigator;
    navigator.resize(400, 710);
    navigator.push(new QWidget, QStringLiteral("/core"));
    navigator.show();
    CallSheetsContext sheets;
    QWidget *first
        = createContactModal(&navigator, sheets, false, QStringLiteral("380501112233"), 42, TelephonyData {});
    auto *sheet = qobject_cast<CallCreateContactSheet *>(first);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->mode(), CallCreateContactSheet::Mode::action);
    EXPECT_EQ(sheet->titleText(), QStringLiteral("Select action"));
    sheet->tapAddToExisting();
    EXPECT_EQ(sheet->mode(), CallCreateContactSheet::Mode::select);
    EXPECT_EQ(sheet->titleText(), QStringLiteral("Select contact"));
    // The first sheet is closed while in the select mode, so the second one would reveal a mode
    // carried over between openings.
    navigator.closeRouteOf(sheet);
    QTest::qWait(10);
    // Opened again: the action mode.
    auto *again = qobject_cast<CallCreateContactSheet *>(
        createContactModal(&navigator, sheets, false, QStringLiteral("380501112233"), 42, TelephonyData {}));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mode(), CallCreateContactSheet::Mode::action);
}

} // namespace
