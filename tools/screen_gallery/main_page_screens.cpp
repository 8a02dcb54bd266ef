// The signed-in main page: tabs, call bars, banners, dialogs and the dial pad.
#include "bloc/core/core_call_bars_view.h"
#include "bloc/core/core_notifications_view.h"
#include "bloc/core/core_page.h"
#include "bloc/dialer/dialer_bloc.h"
#include "bloc/dialer/dialer_view.h"
#include "bloc/messenger/messenger_view.h"
#include "bloc/power_dialer/power_dialer_view.h"
#include "screen_gallery.h"
#include "ui/navigator/navigator.h"
#include "ui/widgets/coming_soon.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QVBoxLayout>

using namespace telvana;

namespace
{

// Registers the signed-in main page in its various states, along with the dialogs, sheets and dial
// pads that belong to it. Each entry is a lambda that builds its state and widgets when called.
// Most go through mainPage, which joins a CoreState and a VoIPState into one page with its call
// bars and notifications; signedIn and registered supply the ordinary starting states that a
// screen then alters. Modals opened by the application's own hosts go through hosted, which
// renders states into those hosts on a Navigator. The dialer blocs are shared between screens,
// while the other states are built anew for each.
class Held : public SipCallHandle
{
public:
    explicit Held(bool held)
        : held(held)
    {
    }
    bool isOnHold() const override { return held; }
    bool held;
};

// Builds a call whose age is counted back from the current clock, in milliseconds: secondsAgo 75
// puts callStart 75,000 ms before now. With zero or less, callStart keeps its default.
ExtendedCallPtr call(const QString &id, const QString &number, ExtendedCallStatuses status, ExtendedCallTypes type,
    bool held = false, qint64 secondsAgo = 0)
{
    auto c = std::make_shared<ExtendedCall>();
    c->id = id;
    c->number = number;
    c->extendedStatus = status;
    c->extendedType = type;
    // Hold is reported by the handle and not by extendedStatus, so an active and a held call may
    // both be in progress and differ only here.
    c->call = std::make_shared<Held>(held);
    if (secondsAgo > 0)
        c->callStart = QDateTime::currentMSecsSinceEpoch() - secondsAgo * 1000;
    return c;
}

// Sets both the registration and the transport, since they are separate fields. The screens with a
// broken line start from a plain VoIPState instead and set only the transport.
VoIPState registered()
{
    VoIPState state;
    state.kamailioRegistrationStatus = KamailioRegistrationStatus::registered;
    state.kamailioTransportStatus = KamailioTransportStatus::connected;
    return state;
}

// The number only selects between two blocs: an empty string gives the untouched one, and any
// other gives the one filled below, whatever digits were passed. A screen that needs a different
// number needs a bloc of its own. Both are created on the first call, whichever is asked for.
DialerBloc &galleryDialer(const QString &number)
{
    // The gallery's own state objects live as long as the process.
    static auto *empty = createBloc<DialerBloc>().release();
    // The event is added inside the static initialiser, so it is sent once per process, however
    // many screens ask for the filled dialer.
    static auto *filled = [] {
        auto *bloc = createBloc<DialerBloc>().release();
        bloc->add(PhoneNumberChangedDialerEvent { QStringLiteral("+380441234567") });
        return bloc;
    }();
    return number.isEmpty() ? *empty : *filled;
}

// Tab 0: two waiting dialogs over the employee's open ones.
MessengerView *messengerTab()
{
    MessengerLoadedState state;
    // This count is set by hand and is independent of the openedDialogs list; the two entries
    // there are not the two waiting ones.
    state.dialogsWithoutManager = 2;
    auto dialog = [](const char *id, const char *channel, const char *name, const char *last, int minutesAgo) {
        MessengerDialog d;
        d.id = QString::fromLatin1(id);
        d.integrationName = QString::fromLatin1(channel);
        d.userName = gallery::outside(name);
        d.fio = gallery::outside(name);
        d.lastMessage = QString::fromUtf8(last);
        d.direction = MessengerDialogChatMessageDirection::fromClient;
        // Ages are relative to the moment of building: 95 minutes becomes 5,700 seconds before
        // now. The LL suffix makes the multiplication 64-bit.
        d.lastMessageTime = QDateTime::currentDateTime().addSecs(-60LL * minutesAgo);
        return d;
    };
    state.openedDialogs = { dialog("d1", "telegram", "Oksana Petrenko", "Is the order ready?", 4),
        dialog("d2", "viber", "Andrii Melnyk", "Thank you!", 95) };
    auto *view = new MessengerView(MessengerEventSink {});
    view->render(state);
    return view;
}

// The power-dialer strip of an employee in a campaign, before it starts.
QWidget *powerDialerStrip()
{
    PowerDialerLoadedState state;
    state.hasAccessToPowerDialer = true;
    state.campaignsHasNumbersForPowerDialer = true;
    // The callback drops every event, so the strip stays in the state rendered here. The widget
    // has no parent yet; mainPage passes it to the page.
    auto *view = new PowerDialerView([](const PowerDialerEvent &) {}, nullptr);
    view->render(state);
    return view;
}

// The main page with its hosts, rendered from the given states.
QWidget *mainPage(
    const CoreState &core, const VoIPState &voip, const QString &number = {}, QWidget *powerDialer = nullptr)
{
    CorePageLinks links;
    // The number is captured by value because the page keeps the links after mainPage has
    // returned. The explicit return type is required: the branches return pointers to three
    // different classes, from which no common type would be deduced.
    links.pageFor = [number](int index) -> QWidget * {
        if (index == 2)
            return new DialerView(galleryDialer(number), {});
        if (index == 0)
            return messengerTab();
        return new ComingSoon;
    };
    auto *page = new CorePage(links);
    auto *notifications = new CoreNotificationsView({});
    auto *bars = new CoreWaitingCallListCallBarView({});
    // powerDialer is null for the screens that don't pass a strip, so the page is then given only
    // the notifications and the call bars.
    page->setBodyHosts(powerDialer, notifications, bars);
    // The two states are spread over several widgets: the page takes both in separate calls, the
    // bars take only the line state, and the notifications take both at once. A new host has to be
    // rendered here as well, or it would show no state.
    page->render(core);
    page->renderLine(voip);
    bars->render(voip);
    notifications->render(core, voip);
    return page;
}

CoreState signedIn()
{
    CoreState state;
    state.username = QStringLiteral("Olena Kovalenko");
    // Assigned explicitly as an empty list, so the screens don't depend on what a default
    // CoreState holds.
    state.customStatuses = QList<CustomStatus> {};
    return state;
}

// A dialog or sheet that a host opens, as it would be shown.
QWidget *hosted(std::function<void(CoreModalHosts &)> drive, bool sheet)
{
    // Shown as the app shows them: over a page, on the navigator's scrim,
    // sized to their content by the navigator.
    auto *navigator = new Navigator;
    navigator->push(new QWidget, QStringLiteral("/core"));
    CoreModalLinks links;
    // Both values are captured by copy, since the hosts may use this function after hosted has
    // returned.
    auto show = [navigator, sheet](QWidget *w, bool dismissible) {
        if (sheet)
            navigator->showBottomSheet(w, dismissible);
        else
            navigator->showDialog(w, dismissible);
    };
    // Only the link that matches the sheet flag is set. The flag must therefore agree with the
    // kind of modal that drive brings up; the other link keeps its default.
    if (sheet)
        links.showSheet = show;
    else
        links.showDialog = show;
    links.closeRoute = [navigator](QWidget *content) { navigator->closeRouteOf(content); };
    auto *hosts = new CoreModalHosts(links, navigator);
    // Runs at once, so drive may use the reference only during this call and must not keep its own
    // local state by reference for later.
    drive(*hosts);
    // Delivers the events already queued by opening the modal, so that their effects are in place
    // before the navigator is handed back.
    QCoreApplication::processEvents();
    return navigator;
}

} // namespace

TELVANA_GALLERY_SCREENS(main_page)
{
    gallery.add(QStringLiteral("main_idle"), [] { return mainPage(signedIn(), registered()); });
    gallery.add(QStringLiteral("main_messenger_tab"), [] {
        CoreState core = signedIn();
        core.navigationIndex = 0;
        // Key 0 is the same tab as navigationIndex above, and the value 2 repeats the
        // dialogsWithoutManager count that messengerTab shows. Change the two together.
        core.navigationMenuNotifyValues.insert(0, 2);
        return mainPage(core, registered());
    });
    gallery.add(
        QStringLiteral("main_power_dialer"), [] { return mainPage(signedIn(), registered(), {}, powerDialerStrip()); });
    gallery.add(QStringLiteral("main_line_down"), [] {
        CoreState core = signedIn();
        core.appStatus = DndStatus();
        // Starts from a default VoIPState rather than registered(), so the registration isn't
        // marked as registered either.
        VoIPState voip;
        voip.kamailioTransportStatus = KamailioTransportStatus::disconnected;
        return mainPage(core, voip);
    });
    gallery.add(QStringLiteral("main_ringing_call"), [] {
        VoIPState voip = registered();
        auto ringing = call(QStringLiteral("a"), QStringLiteral("+380441234567"), ExtendedCallStatuses::init,
            ExtendedCallTypes::incoming, false, 4);
        // One call object goes into both maps, so they can't disagree about it. No activeCall is
        // set, as the call is still ringing.
        voip.calls->insert(QStringLiteral("a"), ringing);
        voip.callingCalls->insert(QStringLiteral("a"), ringing);
        return mainPage(signedIn(), voip);
    });
    gallery.add(QStringLiteral("main_two_calls_one_held"), [] {
        VoIPState voip = registered();
        auto active = call(QStringLiteral("a"), QStringLiteral("101"), ExtendedCallStatuses::progress,
            ExtendedCallTypes::outgoing, false, 75);
        // Same status as the active call; only the true argument, passed on to the handle, makes
        // it held. It began 210 seconds ago, before the active one at 75.
        auto held = call(QStringLiteral("b"), QStringLiteral("+48221234567"), ExtendedCallStatuses::progress,
            ExtendedCallTypes::incoming, true, 210);
        voip.calls->insert(QStringLiteral("a"), active);
        voip.calls->insert(QStringLiteral("b"), held);
        voip.activeCall = active;
        return mainPage(signedIn(), voip);
    });
    gallery.add(QStringLiteral("main_three_calls_waiting"), [] {
        VoIPState voip = registered();
        // Gives numbers 10a, 10b and 10c. The comparison with "a" yields false for the first call
        // and true for the others, so b and c are on hold.
        for (const QString &id : { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") })
            voip.calls->insert(id,
                call(id, QStringLiteral("10") + id, ExtendedCallStatuses::progress, ExtendedCallTypes::outgoing,
                    id != QStringLiteral("a"), 30));
        // Taken back from the map so that activeCall is the very object stored there. The key must
        // be one inserted by the loop.
        voip.activeCall = voip.calls->value(QStringLiteral("a"));
        return mainPage(signedIn(), voip);
    });
    gallery.add(QStringLiteral("main_banners"), [] {
        CoreState core = signedIn();
        core.newVersionSeverity = NewVersionSeverity::major;
        VoIPState voip = registered();
        return mainPage(core, voip);
    });
    gallery.add(QStringLiteral("main_pbx_banner"), [] {
        // Has the same line state as main_line_down, but keeps the default appStatus.
        VoIPState voip;
        voip.kamailioTransportStatus = KamailioTransportStatus::disconnected;
        return mainPage(signedIn(), voip);
    });
    gallery.add(QStringLiteral("main_drawer"), [] {
        CoreState core = signedIn();
        core.appStatus = Dnd1hStatus();
        // The cast is valid only because mainPage creates a CorePage and returns it as a QWidget;
        // it has to change if mainPage ever wraps the page in another widget.
        auto *page = static_cast<CorePage *>(mainPage(core, registered()));
        page->openDrawer();
        return page;
    });
    // The number travels through mainPage into the pageFor lambda and reaches the dialer when the
    // page for index 2 is requested.
    gallery.add(QStringLiteral("dial_pad_with_number"),
        [] { return mainPage(signedIn(), registered(), QStringLiteral("+380441234567")); });
    gallery.add(QStringLiteral("dial_pad_modal"), [] { return new DialerView(galleryDialer({}), {}, true); });
    gallery.add(QStringLiteral("lost_connection_modal"), [] {
        return hosted(
            [](CoreModalHosts &hosts) {
                CoreState state;
                // A default state is rendered first as a baseline, so the second render presents
                // the lost connection as a change in a single field. The dialogs below follow the
                // same two steps.
                hosts.renderCore(state);
                state.isInternetAvailable = false;
                hosts.renderCore(state);
            },
            false);
    });
    gallery.add(QStringLiteral("close_app_dialog"), [] {
        return hosted(
            [](CoreModalHosts &hosts) {
                CoreState state;
                hosts.renderCore(state);
                state.closeWindows = true;
                hosts.renderCore(state);
            },
            false);
    });
    for (const auto &[name, severity] :
        { std::pair { QStringLiteral("update_sheet_critical"), NewVersionSeverity::critical },
            std::pair { QStringLiteral("update_sheet_block"), NewVersionSeverity::block } }) {
        // A plain copy for the lambda to hold: the list of pairs is a temporary that ends with the
        // loop, and a structured binding can't be captured directly before C++20.
        const NewVersionSeverity s = severity;
        gallery.add(name, [s] {
            return hosted(
                [s](CoreModalHosts &hosts) {
                    CoreState state;
                    hosts.renderCore(state);
                    state.newVersionSeverity = s;
                    // A fixed instant instead of the current clock, so this value is the same in
                    // every run.
                    state.lastCheckVersionTime = QDateTime::fromSecsSinceEpoch(1000);
                    hosts.renderCore(state);
                },
                true);
        });
    }
    gallery.add(QStringLiteral("status_picker"), [] {
        auto *picker = new CoreCustomStatusesModal(DndTimerValue::oneHour, {}, {});
        CoreState state;
        // The statuses reach the picker through the rendered state, not its constructor, so render
        // must be called before the picker is returned.
        state.customStatuses = QList<CustomStatus> { CustomStatus(std::nullopt, 9, QStringLiteral("Lunch")),
            CustomStatus(std::nullopt, 10, QStringLiteral("Meeting")),
            CustomStatus(std::nullopt, 11, QStringLiteral("Training")) };
        picker->render(state);
        return picker;
    });
    gallery.add(QStringLiteral("status_picker_empty"), [] {
        auto *picker = new CoreCustomStatusesModal(DndTimerValue::unlimited, {}, {});
        CoreState state;
        state.customStatuses = QList<CustomStatus> {};
        picker->render(state);
        return picker;
    });
}
