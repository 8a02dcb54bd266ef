#pragma once

#include "bloc/voip/voip_event.h"
#include "bloc/voip/voip_state.h"
#include "services/helpers/unset_links.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace telvana
{

// Where the call bars send their events and how they open the call screen.
struct CallBarLinks {
    std::function<void(const VoIPEvent &)> send;
    // The active call goes to the held call (attended transfer).
    std::function<void(const QString &heldCallId)> attendedTransfer;
    // Pushes the call screen, with the call's number or without (empty).
    std::function<void(const QString &number)> openCallScreen;
    // Whether something lies in front that a tap on a bar leaves closed (a
    // dialog or a sheet): then the tap does not open the call screen.
    std::function<bool()> navigatorCanPop;
    // The name shown for a call without a client name (the telephony data's name).
    std::function<QString(const QString &number)> fallbackName;
    // Shows a bottom sheet (the waiting calls); the host closes it by closeSheet.
    std::function<void(QWidget *sheet)> showSheet;
    std::function<void(QWidget *sheet)> closeSheet;
    // The current page's name (for "CallView").
    std::function<QString()> currentPageName;

    QStringList unsetLinks() const
    {
        return UnsetLinks()("send", send)("attendedTransfer", attendedTransfer)("openCallScreen", openCallScreen)(
            "navigatorCanPop", navigatorCanPop)("fallbackName", fallbackName)("showSheet", showSheet)(
            "closeSheet", closeSheet)("currentPageName", currentPageName)
            .names();
    }
};

// One call row of the waiting-calls sheet and of the held-call row.
class CoreCallRowView : public QWidget
{
    Q_OBJECT
public:
    CoreCallRowView(const VoIPState &state, ExtendedCallPtr call, const CallBarLinks &links,
        std::function<void()> onTap, std::function<bool()> stillListed, std::function<void()> closeOwnSheet,
        QWidget *parent = nullptr);
    QString statusText() const;
    bool transferEnabled() const { return m_transferEnabled; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
    QLabel *m_status = nullptr;
    bool m_transferEnabled = false;
};

// The stack of call bars: the active call, a ringing call, the waiting bar
// and a held call's row. It draws; the shell's router opens the call screen
// when the VoIP state asks for it.
class CoreWaitingCallListCallBarView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 60;
    static constexpr int debounceMs = 750;

    CoreWaitingCallListCallBarView(CallBarLinks links, bool showActiveCallBar = true, QWidget *parent = nullptr);
    ~CoreWaitingCallListCallBarView() override;

    void render(const VoIPState &state);
    const CallBarLinks &links() const { return m_links; }
    // Whether the active call's bar may show (the call screen sets it as it scrolls).
    void setShowActiveCallBar(bool show) { m_showActiveCallBar = show; }

    QWidget *activeBar() const { return m_active; }
    QWidget *ringingBar() const { return m_ringing; }
    QWidget *waitingBar() const { return m_waiting; }
    QWidget *heldRow() const { return m_held; }
    bool isSheetOpen() const { return m_sheet != nullptr; }
    // The texts of the shown bars (for the tests and the test hooks).
    QStringList shownTexts() const;
    void openWaitingSheet();
    // The debouncer of row taps (tests run it at once).
    QTimer &rowTapDebouncer() { return m_debounce; }

private:
    void renderActive(const VoIPState &state);
    void renderRinging(const VoIPState &state);
    void renderHeld(const VoIPState &state);
    void renderSheet();
    void closeSheet();
    void tapRow(const QString &id);

    CallBarLinks m_links;
    bool m_showActiveCallBar;
    VoIPState m_state;
    QWidget *m_active = nullptr;
    QWidget *m_ringing = nullptr;
    QWidget *m_waiting = nullptr;
    QLabel *m_waitingText = nullptr;
    QWidget *m_held = nullptr;
    QPointer<QWidget> m_sheet;
    QVBoxLayout *m_sheetRows = nullptr;
    QTimer m_sheetTimer;
    QTimer m_debounce;
    QString m_pendingRow;
};

} // namespace telvana
