/*
 * Works out what the main page shows from the core and VoIP states: tabs, status badges, call
 * bars, banners and the status picker. The functions keep no state apart from a constant tab
 * table, so they can be run again on every state change. callBarRows chooses the rows of the call
 * stack, while activeBarKind, ringingBarShown and callRowStatusLabel settle what a single row
 * displays. The VoIP state's calls and callingCalls are dereferenced unchecked and must be set;
 * activeCall may be null.
 */
#include "bloc/core/core_main_rules.h"

#include "services/localization.h"

namespace telvana
{

bool isSipLineUp(KamailioRegistrationStatus registration, KamailioTransportStatus transport)
{
    return registration == KamailioRegistrationStatus::registered || transport == KamailioTransportStatus::connected;
}

CoreNavigationItem CoreNavigationItem::getByMapItem(const QMap<QString, QString> &map)
{
    // A missing key gives an empty string, and toInt() turns that into 0, so an entry without an
    // index would pass for the first tab.
    return CoreNavigationItem { map.value(QStringLiteral("navigationIndex")).toInt(),
        map.value(QStringLiteral("title")), map.value(QStringLiteral("icon")), map.value(QStringLiteral("activeIcon")),
        map.value(QStringLiteral("tooltip")) };
}

namespace
{

// The keys written here must match those getByMapItem reads. The icon "icon_menu_dialer" gives
// "assets/images/icon_menu/icon_menu_dialer.svg" and the same path ending in "_active.svg".
QMap<QString, QString> tabMap(int index, const char *title, const char *icon)
{
    const QString base = QStringLiteral("assets/images/icon_menu/") + QString::fromLatin1(icon);
    return { { QStringLiteral("navigationIndex"), QString::number(index) },
        { QStringLiteral("title"), QString::fromLatin1(title) },
        { QStringLiteral("icon"), base + QStringLiteral(".svg") },
        { QStringLiteral("activeIcon"), base + QStringLiteral("_active.svg") },
        { QStringLiteral("tooltip"), QString::fromLatin1(title) } };
}

const QList<QMap<QString, QString>> &items()
{
    // Built once, on the first call. rawItem looks up by position, so each entry has to stand at
    // its own index and the list must hold tabCount entries.
    static const QList<QMap<QString, QString>> list = {
        tabMap(0, "Messengers", "icon_menu_messanger"),
        tabMap(1, "Call History", "icon_menu_call_history"),
        tabMap(2, "Dialer", "icon_menu_dialer"),
        tabMap(3, "Clients on site", "icon_menu_clients_online"),
        tabMap(4, "Contact book", "icon_menu_employees"),
    };
    return list;
}

} // namespace

CoreNavigationItem CoreNavigationMenu::rawItem(int index)
{
    // Clamping keeps at() within bounds: -1 gives tab 0 and 9 gives tab 4.
    return CoreNavigationItem::getByMapItem(items().at(std::clamp(index, 0, tabCount - 1)));
}

CoreNavigationItem CoreNavigationMenu::getItemByNavigationIndex(int index)
{
    CoreNavigationItem item = rawItem(index);
    // The table keeps the keys, and the translation is made on the copy at each call.
    item.title = translate(item.title);
    item.tooltip = translate(item.tooltip);
    return item;
}

bool isCustomStatus(const AppStatus &status)
{
    // Ids 0 to 3 are built in, and custom ones start at 4; isDndStatus and the switch in
    // statusBadgeOf rely on the same split.
    return status.id >= 4;
}

bool isDndStatus(const AppStatus &status)
{
    return status.id >= 1 && status.id <= 3;
}

StatusBadge statusBadgeOf(const AppStatus &status)
{
    if (!isCustomStatus(status)) {
        switch (status.id) {
        case 0:
            return StatusBadge::online;
        case 1:
            return StatusBadge::dndOneHour;
        case 2:
            return StatusBadge::dndAllDay;
        default:
            return StatusBadge::dnd;
        }
    }
    // A custom status has no badge of its own, so its timer picks one; any timer other than these
    // two gives the plain badge.
    if (status.dndTimerValue == DndTimerValue::oneHour)
        return StatusBadge::dndOneHour;
    if (status.dndTimerValue == DndTimerValue::oneDay)
        return StatusBadge::dndAllDay;
    return StatusBadge::dnd;
}

CallBarRows callBarRows(const VoIPState &state, bool showActiveCallBar)
{
    CallBarRows rows;
    const int calls = state.calls->size();
    const int calling = state.callingCalls->size();
    const ExtendedCall *active = state.activeCall.get();
    rows.activeBar = showActiveCallBar && active && active->extendedStatus == ExtendedCallStatuses::progress;
    // Exactly one calling call makes front() valid below. With three calls, or two calling, the
    // waiting bar takes over, so the ringing and waiting bars never show together.
    if (calling == 1 && calls <= 2) {
        const ExtendedCall *ringing = state.callingCalls->entries().front().second.get();
        const bool activeSettled = active && active->extendedStatus != ExtendedCallStatuses::connecting
            && active->extendedStatus != ExtendedCallStatuses::init;
        // With the active bar hidden, a ringing call still shows if it is incoming and the active
        // call is past its set-up. An outgoing one, or one without an active call, does not.
        rows.ringingBar = showActiveCallBar || (ringing && ringing->isIncomingType() && activeSettled);
    }
    rows.waitingBar = calls > 2 || calling > 1;
    // Example: one call in progress, one held and none calling gives the active bar and the held
    // row; a third call drops the held row and brings the waiting bar.
    rows.heldRow = state.getWaitingCallsWithoutActive().size() == 1 && calls <= 2;
    // This count comes from getWaitingCalls(), not from the list without the active call that
    // decides the held row.
    rows.waitingCount = state.getWaitingCalls().size();
    return rows;
}

bool shouldAutoRouteToCallView(const VoIPState &state, bool navigatorCanPop)
{
    const ExtendedCall *active = state.activeCall.get();
    if (!state.isAutoRouteToCallView || !active || navigatorCanPop)
        return false;
    // A power dialer call never opens the call screen by itself, whatever its status.
    if (active->extendedType == ExtendedCallTypes::powerDialer)
        return false;
    return active->extendedStatus == ExtendedCallStatuses::progress
        || active->extendedStatus == ExtendedCallStatuses::connecting
        || active->extendedStatus == ExtendedCallStatuses::init;
}

ActiveBarKind activeBarKind(const ExtendedCall *activeCall)
{
    if (!activeCall)
        return ActiveBarKind::none;
    switch (activeCall->extendedStatus) {
    case ExtendedCallStatuses::progress:
        return ActiveBarKind::progress;
    case ExtendedCallStatuses::connecting:
        return ActiveBarKind::connecting;
    default:
        return ActiveBarKind::none;
    }
}

bool ringingBarShown(const ExtendedCall *callingCall)
{
    return callingCall
        && (callingCall->extendedStatus == ExtendedCallStatuses::init
            || callingCall->extendedStatus == ExtendedCallStatuses::connecting);
}

bool heldTransferEnabled(const VoIPState &state)
{
    // Any calling call blocks the transfer, even while the active call is connected.
    return state.activeCall && state.activeCall->extendedStatus == ExtendedCallStatuses::progress
        && state.callingCalls->isEmpty();
}

QString callRowStatusLabel(const ExtendedCall &call)
{
    // The space is added after translating, so it is not part of the translation key.
    if (call.isIncomingType() && call.isDialingStatus())
        return translate(QStringLiteral("Incoming call")) + QStringLiteral(" ");
    if (call.isOutgoingType() && call.isDialingStatus())
        return translate(QStringLiteral("Calling")) + QStringLiteral(" ");
    // Every call that is not dialling ends up here, whatever its exact status.
    return translate(QStringLiteral("On hold"));
}

CoreBanners coreBanners(const CoreState &core, KamailioTransportStatus transport)
{
    return CoreBanners { transport == KamailioTransportStatus::disconnected || !core.isInternetAvailable,
        core.newVersionSeverity != NewVersionSeverity::none, core.mediaDeviceAccessError,
        !core.isAllPermissionsAllowed && !core.isNotificationsAllowed && !core.mediaDeviceAccessError };
}

bool statusChangeAnnounced(const AppStatus &status)
{
    // Built-in statuses other than DndStatus change without an alert.
    return status == DndStatus() || isCustomStatus(status);
}

QList<CustomStatus> pickerShownStatuses(const CoreState &state)
{
    // A filter that matched nothing is set but empty, and shows an empty list rather than falling
    // back to all statuses.
    if (state.filteredCustomStatuses)
        return *state.filteredCustomStatuses;
    return state.customStatuses.value_or(QList<CustomStatus> {});
}

bool pickerHasSearch(const CoreState &state)
{
    // Counts the full list, not the filtered one, so the search field stays while a query narrows
    // the results. Six statuses give no field, seven do.
    return state.customStatuses && state.customStatuses->size() > 6;
}

} // namespace telvana
