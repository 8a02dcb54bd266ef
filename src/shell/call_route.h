#pragma once

#include "bloc/contact_book/contact_book_view_args.h"
#include "bloc/core/core_call_bars_view.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace telvana
{

class CallActions;
class CallView;
class ContactBookBloc;
class CoreBloc;
class DialerBloc;
class Navigator;
class PowerDialerBloc;
class RepositoryRegistry;
class VoIPBloc;

// The existing state objects of the signed-in application that the call
// screen and its sheets use; none is created for the screen.
struct CallRouteScope {
    VoIPBloc *voip = nullptr;
    CoreBloc *core = nullptr;
    ContactBookBloc *contactBook = nullptr;
    DialerBloc *dialer = nullptr;
    CallActions *callActions = nullptr;
    RepositoryRegistry *registry = nullptr;
    // The power dialer, once it runs beside the route (its strip in the top bar).
    PowerDialerBloc *powerDialer = nullptr;
    // The main page's call bars.
    CallBarLinks callBars;
    // The visitor-insight card (visitor id, phone); empty: no card.
    std::function<QWidget *(const QString &visitorId, const QString &phone)> visitorCard;
    // Builds the sheets' contact book; empty: the contact book state object's view.
    std::function<QWidget *(const ContactBookViewArgs &args, CallActions *actions)> contactBookView;
    // The SMS chat with a number and a visitor id.
    std::function<void(const QString &phone, const QString &visitorId)> openSms;
};

// Pushes the call screen as the route "CallView" on `navigator`, following the
// VoIP, power-dialer and contact-book states; the core state object is told
// the route. `number`: the route's argument (the insight's number at first).
CallView *pushCallView(Navigator &navigator, const CallRouteScope &scope, std::optional<QString> number = std::nullopt);

} // namespace telvana
