// The call screen in each status of the active call, and its four sheets.
#include "bloc/call/call_view.h"
#include "bloc/call/components/call_sheets_modal.h"
#include "bloc/contact_book/call_actions.h"
#include "bloc/contact_book/contact_book_view.h"
#include "bloc/dialer/dialer_bloc.h"
#include "bloc/inside_info_crm/inside_info_crm_view.h"
#include "bloc/power_dialer/power_dialer_view.h"
#include "screen_gallery.h"
#include "ui/navigator/navigator.h"
#include "ui/painting/styles.h"

#include <QDateTime>

using namespace telvana;

namespace
{

// Draws the call screen from hand-made call states and registers an entry for each situation,
// including sheets opened over it. call() and stateWith() build a VoIPState, screen() renders it
// in a CallView on a Navigator, and withSheet() then opens a modal over an active call. The
// callbacks are either empty or answer with fixed data, some of it looked up by phone number. The
// handle declared here reports a fixed hold flag, which lets a sample call look held without a
// real line behind it.
class Hold : public SipCallHandle
{
public:
    explicit Hold(bool held)
        : held(held)
    {
    }
    bool isOnHold() const override { return held; }
    bool held;
};

// callStart is counted back from the real clock, so 95 seconds ago becomes the current time minus
// 95000 ms. With 0 it is left at its default, as for a call that has not started.
ExtendedCallPtr call(const QString &id, const QString &number, ExtendedCallStatuses status, ExtendedCallTypes type,
    bool held = false, qint64 secondsAgo = 0)
{
    auto c = std::make_shared<ExtendedCall>();
    c->id = id;
    c->number = number;
    c->extendedStatus = status;
    c->extendedType = type;
    c->call = std::make_shared<Hold>(held);
    if (secondsAgo > 0)
        c->callStart = QDateTime::currentMSecsSinceEpoch() - secondsAgo * 1000;
    return c;
}

// The first call in the list becomes the active one, so order matters; an empty list leaves
// activeCall unset. Ids named in calling are also entered in callingCalls, and an id that matches
// no call is ignored.
VoIPState stateWith(const QList<ExtendedCallPtr> &calls, const QStringList &calling = {})
{
    VoIPState state;
    state.user.host = QStringLiteral("northwind.telvana.example");
    state.user.id = 4021;
    for (const ExtendedCallPtr &c : calls) {
        // The maps and activeCall share the same call object, so a later change to it is seen
        // through all of them.
        state.calls->insert(c->id, c);
        if (calling.contains(c->id))
            state.callingCalls->insert(c->id, c);
    }
    if (!calls.isEmpty())
        state.activeCall = calls.front();
    return state;
}

// Knows a single number and returns a default entry for others. The contact lookup, the fallback
// name and the create-contact sheets all draw on it, so they agree with each other.
TelephonyData entryOf(const QString &number)
{
    TelephonyData entry;
    if (number == QStringLiteral("380501112233")) {
        entry.name = gallery::outside("Olena Shevchenko");
        entry.organizations = gallery::outside("Green Valley Farms, Dnipro Agricultural Cooperative");
        entry.from = QStringLiteral("380501112233");
        entry.to = QStringLiteral("380443334455");
        entry.clientId = QStringLiteral("GA1.2.5551.7777");
    }
    return entry;
}

// Ignores the CRM data it is handed and decides by number alone. An unknown number still gets a
// loaded card, just with default data, so the card never stays in a loading state.
QWidget *crmCard(const QString &number, const std::optional<CRMCallData> &)
{
    auto *view = new InsideInfoCRMView([](const InsideInfoCRMEvent &) {}, number);
    CRMCallData data;
    if (number == QStringLiteral("380501112233")) {
        data.firstName = gallery::outside("Olena");
        data.lastName = QStringLiteral("Shevchenko");
        data.lead = QStringLiteral("https://crm.example/leads/501");
        data.deal = QStringLiteral("https://crm.example/deals/7301");
        data.crmDataIsPresent = true;
        Organization farm;
        farm.name = gallery::outside("Green Valley Farms");
        data.organizations = { farm };
    }
    view->render(InsideInfoCRMLoadedState { number, data, false });
    return view;
}

// The power dialer strip is supplied only on request; otherwise that callback keeps its default.
CallViewLinks links(bool powerDialer = false)
{
    CallViewLinks l;
    l.telephonyData = entryOf;
    l.crmCard = crmCard;
    l.callBars.fallbackName = [](const QString &number) { return entryOf(number).name; };
    if (powerDialer)
        l.powerDialerStrip = [] {
            auto *strip = new PowerDialerView([](const PowerDialerEvent &) {}, nullptr, true);
            PowerDialerLoadedState s;
            s.isStarted = true;
            s.hasAccessToPowerDialer = true;
            s.campaignsHasNumbersForPowerDialer = true;
            // The same number as the call in the power dialer entry below, so the strip and the
            // call describe one contact.
            s.powerDialerData
                = PowerDialer { 501, QStringLiteral("380671000501"), false, gallery::outside("Olena Kovalenko") };
            strip->render(s);
            // The cast makes the lambda return a plain QWidget pointer instead of the concrete
            // view type.
            return static_cast<QWidget *>(strip);
        };
    return l;
}

// The call screen on a navigator, as pushed over the main page.
Navigator *screen(const VoIPState &state, CallView **out = nullptr, bool powerDialer = false)
{
    auto *navigator = new Navigator;
    // A blank page serves as the bottom route, so the call screen is pushed over something, not
    // alone on the stack.
    navigator->push(new QWidget, QStringLiteral("/core"));
    auto *view = new CallView(links(powerDialer));
    navigator->push(view, CallView::routeName());
    view->render(state);
    // Hands the view to callers that need to render again or open a sheet after it is on the
    // navigator.
    if (out)
        *out = view;
    return navigator;
}

// Builds a new call each time, so an entry that alters it, such as the ended one, does not affect
// the others.
VoIPState talking()
{
    return stateWith({ call(QStringLiteral("a"), QStringLiteral("380501112233"), ExtendedCallStatuses::progress,
        ExtendedCallTypes::incoming, false, 95) });
}

// Reports one live call in progress, which matches the state from talking() that lies beneath the
// sheets. The commands do nothing.
struct GalleryCalls : CallActions {
    int liveCallCount() const override { return 1; }
    bool activeCallInProgress() const override { return true; }
    void callTheNumber(const QString &, const QString &) override { }
    void blindTransfer(const QString &) override { }
};

// The staff id and SIP contact are both derived from the extension: 1003 gives s1003 and sip_1003.
Employee colleague(const char *ext, const char *fio, bool online)
{
    Employee e;
    e.staffId = QStringLiteral("s") + QString::fromLatin1(ext);
    e.extensionNumber = QString::fromLatin1(ext);
    e.fio = QString::fromUtf8(fio);
    e.status = online ? EmployeeStatus::online : EmployeeStatus::offline;
    e.directions.main << EmployeeContact { EmployeeContactType::sip, QStringLiteral("sip_") + ext };
    return e;
}

// The context is returned by value but holds raw pointers, so the call actions and the dialer are
// static and outlive it. The dialer is released from its owner and shared by the sheets opened in
// one run, so state left in it by one sheet is there for the next.
CallSheetsContext sheets()
{
    static GalleryCalls calls;
    static auto *dialer = createBloc<DialerBloc>().release();
    CallSheetsContext s;
    s.dialer = dialer;
    s.callActions = &calls;
    s.transferStarted = [](const QString &) {};
    // Uses the actions passed in by the sheet, not the static ones, so that the sheet decides what
    // a tap on a colleague does. One of the four colleagues is offline, to show both statuses.
    s.contactBookView = [](const ContactBookViewArgs &args, CallActions *actions) -> QWidget * {
        auto *view = new ContactBookView([](const ContactBookEvent &) {}, actions, args);
        ContactBookLoadedState book;
        book.extensionNumber = QStringLiteral("1001");
        book.host = QStringLiteral("northwind.telvana.example");
        book.contactBook.employees
            = { colleague("1003", "Boris Ivanov", true), colleague("1004", "Carla Mendes", false),
                  colleague("1005", "Dmitri Orlov", true), colleague("1100", "Elena Novak", true) };
        view->render(book);
        return view;
    };
    return s;
}

QWidget *withSheet(const std::function<void(CallView *)> &open)
{
    CallView *view = nullptr;
    Navigator *navigator = screen(talking(), &view);
    // The size is set before the sheet opens, so the sheet is created over a page that already has
    // the display's dimensions.
    navigator->resize(int(styles::displayWidth()), int(styles::displayHeight()));
    open(view);
    return navigator;
}

} // namespace

TELVANA_GALLERY_SCREENS(call_screen)
{
    // The id is listed in the second argument too, which puts the call in both calls and
    // callingCalls.
    gallery.add(QStringLiteral("call_screen_ringing"), [] {
        return screen(stateWith({ call(QStringLiteral("a"), QStringLiteral("380501112233"),
                                    ExtendedCallStatuses::connecting, ExtendedCallTypes::incoming, false, 6) },
            { QStringLiteral("a") }));
    });
    // No start time is passed, so callStart stays at its default while the call is still being set
    // up.
    gallery.add(QStringLiteral("call_screen_dialing"), [] {
        return screen(stateWith({ call(QStringLiteral("a"), QStringLiteral("1003"), ExtendedCallStatuses::init,
                                    ExtendedCallTypes::outgoing) },
            { QStringLiteral("a") }));
    });
    gallery.add(QStringLiteral("call_screen_progress"), [] { return screen(talking()); });
    // Both calls are held. The first is the active one and the second waits beside it, so swapping
    // them would change which call the screen is about.
    gallery.add(QStringLiteral("call_screen_held_and_waiting"), [] {
        return screen(stateWith({ call(QStringLiteral("a"), QStringLiteral("380501112233"),
                                      ExtendedCallStatuses::progress, ExtendedCallTypes::outgoing, true, 200),
            call(QStringLiteral("b"), QStringLiteral("1005"), ExtendedCallStatuses::progress,
                ExtendedCallTypes::outgoing, true, 40) }));
    });
    gallery.add(QStringLiteral("call_screen_power_dialer"), [] {
        VoIPState state = stateWith({ call(QStringLiteral("a"), QStringLiteral("380671000501"),
            ExtendedCallStatuses::progress, ExtendedCallTypes::powerDialer, false, 12) });
        // The access flags are set here for the call screen and again in the strip's own state in
        // links(), so keep the two in step.
        state.user.hasAccessToPowerDialer = true;
        state.user.campaignsHasNumbersForPowerDialer = true;
        return screen(state, nullptr, true);
    });
    gallery.add(QStringLiteral("call_screen_listen_in"), [] {
        return screen(stateWith({ call(QStringLiteral("a"), QStringLiteral("380501112233"),
            ExtendedCallStatuses::progress, ExtendedCallTypes::deepLinkSpy, false, 30) }));
    });
    gallery.add(QStringLiteral("call_screen_ended"), [] {
        // The call ends while the screen is open.
        VoIPState state = talking();
        CallView *view = nullptr;
        Navigator *navigator = screen(state, &view);
        // The view has already rendered the call in progress, and this changes that same object
        // before the second render. Removing it from calls does not destroy it, because activeCall
        // still holds a reference.
        state.activeCall->extendedStatus = ExtendedCallStatuses::ended;
        state.calls->remove(QStringLiteral("a"));
        view->render(state);
        return navigator;
    });
    gallery.add(QStringLiteral("call_sheet_transfer"),
        [] { return withSheet([](CallView *view) { transferCallModal(view, sheets()); }); });
    gallery.add(QStringLiteral("call_sheet_new_call"),
        [] { return withSheet([](CallView *view) { newCallModal(view, sheets()); }); });
    gallery.add(QStringLiteral("call_sheet_dialer"),
        [] { return withSheet([](CallView *view) { dialerModal(view, sheets()); }); });
    gallery.add(QStringLiteral("call_sheet_create_contact"), [] {
        return withSheet([](CallView *view) {
            // The number is given twice, once for the sheet and once to look up its entry; both
            // must match for the details to belong to the caller.
            createContactModal(
                view, sheets(), false, QStringLiteral("380501112233"), 4021, entryOf(QStringLiteral("380501112233")));
        });
    });
    gallery.add(QStringLiteral("call_sheet_create_contact_select"), [] {
        return withSheet([](CallView *view) {
            // The cast yields null if the modal returns another type, in which case the picture
            // shows the sheet as first opened. Otherwise the tap moves it on to the
            // existing-contact step.
            auto *sheet = qobject_cast<CallCreateContactSheet *>(createContactModal(
                view, sheets(), false, QStringLiteral("380501112233"), 4021, entryOf(QStringLiteral("380501112233"))));
            if (sheet)
                sheet->tapAddToExisting();
        });
    });
}
