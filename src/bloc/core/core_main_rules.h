#pragma once

#include "bloc/core/core_state.h"
#include "bloc/voip/voip_state.h"
#include "models/app_status.h"

#include <QList>
#include <QMap>
#include <QString>

namespace telvana
{

// The SIP line is up when registered or when the transport is connected.
bool isSipLineUp(KamailioRegistrationStatus registration, KamailioTransportStatus transport);

// One tab of the main page's navigation.
struct CoreNavigationItem {
    int navigationIndex = 0;
    QString title; // translation key (translated by getItemByNavigationIndex)
    QString icon;
    QString activeIcon;
    QString tooltip;

    static CoreNavigationItem getByMapItem(const QMap<QString, QString> &map);
};

// The fixed table of the five tabs.
class CoreNavigationMenu
{
public:
    static constexpr int tabCount = 5;
    // The tab's item with title and tooltip translated; indexes outside 0..4 clamp.
    static CoreNavigationItem getItemByNavigationIndex(int index);
    // The untranslated item.
    static CoreNavigationItem rawItem(int index);
    // The badge of a tab: the map's count, 0 without one; drawn only above 0.
    static int badgeCount(const QMap<int, int> &notifyValues, int index) { return notifyValues.value(index, 0); }
};

// Which presence badge a status shows.
enum class StatusBadge { online, dnd, dndOneHour, dndAllDay };
StatusBadge statusBadgeOf(const AppStatus &status);
bool isCustomStatus(const AppStatus &status);
// Do-not-disturb statuses (built-in 1 to 3) that the drawer routes through the picker.
bool isDndStatus(const AppStatus &status);

// The rows of the call-bar stack.
struct CallBarRows {
    bool activeBar = false;
    bool ringingBar = false;
    bool waitingBar = false;
    bool heldRow = false;
    int waitingCount = 0; // the waiting bar's number

    bool operator==(const CallBarRows &) const = default;
};
CallBarRows callBarRows(const VoIPState &state, bool showActiveCallBar);

// The stack opens the call screen by itself.
bool shouldAutoRouteToCallView(const VoIPState &state, bool navigatorCanPop);

// The active-call bar: nothing, connected (duration) or connecting ("Calling...").
enum class ActiveBarKind { none, progress, connecting };
ActiveBarKind activeBarKind(const ExtendedCall *activeCall);

// The ringing bar's call (the first calling call) is drawn.
bool ringingBarShown(const ExtendedCall *callingCall);

// The transfer button of a held call's row acts.
bool heldTransferEnabled(const VoIPState &state);

// The status label of a call row (translation key plus tail).
QString callRowStatusLabel(const ExtendedCall &call);

// The banners.
struct CoreBanners {
    bool pbx = false;
    bool version = false;
    bool mediaDevices = false;
    // The missing-notification-permission notice that opens the permission centre.
    bool permissions = false;
    bool operator==(const CoreBanners &) const = default;
};
CoreBanners coreBanners(const CoreState &core, KamailioTransportStatus transport);

// A status change announces itself with the do-not-disturb alert.
bool statusChangeAnnounced(const AppStatus &status);

// The custom-status picker: the shown list and whether it has a search field.
QList<CustomStatus> pickerShownStatuses(const CoreState &state);
bool pickerHasSearch(const CoreState &state);

} // namespace telvana
