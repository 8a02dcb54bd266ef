#pragma once

#include "bloc/power_dialer/power_dialer_event.h"
#include "bloc/power_dialer/power_dialer_state.h"

#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;

namespace telvana
{

class PowerDialerBloc;
class PowerDialerPlay;
class PowerDialerNext;
class PowerDialerPause;
class PowerDialerVoip;
class SvgPicture;

// What the strip shows for one state.
struct PowerDialerPanelLook {
    bool visible = false; // false: the strip takes no space
    QString title; // shown as given
    QString subtitle; // empty: no second line
    bool start = false;
    bool next = false;
    bool pause = false;

    bool operator==(const PowerDialerPanelLook &) const = default;
};
PowerDialerPanelLook powerDialerPanelLook(const PowerDialerState &state);

// Whether the strip on the main page opens the call screen for this change:
// only when nothing lies above the main page, a state was shown before, the
// new one differs from it and reads started with no countdown value.
bool powerDialerOpensCallScreen(
    bool canGoBack, const std::optional<PowerDialerState> &previous, const PowerDialerState &current);

// The text of a one-off notice of the dialer (translated).
QString powerDialerNoticeText(PowerDialerNotice notice);

// The power-dialer strip: status, countdown and the start, next and pause
// buttons. On the main page it also opens the call screen when the dialer
// starts a dial; inside the call screen it is transparent with white texts.
class PowerDialerView : public QWidget
{
    Q_OBJECT
public:
    using EventSink = std::function<void(const PowerDialerEvent &)>;

    // Drawing what it is given and sending the buttons' events to `send`.
    PowerDialerView(EventSink send, PowerDialerVoip *voip, bool isInCallScreen = false, QWidget *parent = nullptr);
    // Following the state object and its notices.
    PowerDialerView(PowerDialerBloc &bloc, bool isInCallScreen = false, QWidget *parent = nullptr);

    // The navigator's answers; both may be left empty (nothing is opened).
    void setCanGoBack(std::function<bool()> canGoBack) { m_canGoBack = std::move(canGoBack); }
    void setOpenCallScreen(std::function<void(const QString &number)> open) { m_openCallScreen = std::move(open); }

    void render(const PowerDialerState &state);
    void showNotice(PowerDialerNotice notice);

    bool isInCallScreen() const { return m_inCallScreen; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *countdownLabel() const { return m_subtitle; }
    PowerDialerPlay *startButton() const { return m_start; }
    PowerDialerNext *nextButton() const { return m_next; }
    PowerDialerPause *pauseButton() const { return m_pause; }

    static constexpr int height = 60;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();

    EventSink m_send;
    PowerDialerVoip *m_voip = nullptr;
    bool m_inCallScreen = false;
    std::function<bool()> m_canGoBack;
    std::function<void(const QString &)> m_openCallScreen;
    std::optional<PowerDialerState> m_lastShown;
    std::optional<PowerDialerState> m_current;

    SvgPicture *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    PowerDialerPlay *m_start = nullptr;
    PowerDialerNext *m_next = nullptr;
    PowerDialerPause *m_pause = nullptr;
};

} // namespace telvana
