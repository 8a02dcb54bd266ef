#pragma once

#include "bloc/power_dialer_settings/power_dialer_settings_state.h"

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;

namespace telvana
{

class PowerDialerSettingsBloc;
class SettingsRepository;

// The power-dialer settings: the time between calls, the dialing duration
// and the reject-incoming-calls box. Drawn alone until the settings frame
// takes it in.
class PowerDialerSettingsView : public QWidget
{
    Q_OBJECT
public:
    using EventSink = std::function<void(const PowerDialerSettingsEvent &)>;

    // The page with its own state object over the settings repository.
    explicit PowerDialerSettingsView(SettingsRepository &settings, QWidget *parent = nullptr);
    // Drawing what it is given and sending changes to `send` (tests, gallery).
    explicit PowerDialerSettingsView(EventSink send, QWidget *parent = nullptr);
    ~PowerDialerSettingsView() override;

    void render(const PowerDialerSettingsState &state);
    // Inside the settings frame, whose app bar carries the title.
    void setTitleShown(bool shown);

    static constexpr const char *routeName = "PowerDialerSettingsView";

    PowerDialerSettingsBloc *bloc() const { return m_bloc.get(); }
    QComboBox *timeoutList() const { return m_timeout; }
    QComboBox *dialingDurationList() const { return m_duration; }
    QCheckBox *rejectBox() const { return m_reject; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();

    std::unique_ptr<PowerDialerSettingsBloc> m_bloc;
    EventSink m_send;
    bool m_rendering = false;
    QLabel *m_title = nullptr;
    QLabel *m_timeoutLabel = nullptr;
    QLabel *m_durationLabel = nullptr;
    QComboBox *m_timeout = nullptr;
    QComboBox *m_duration = nullptr;
    QCheckBox *m_reject = nullptr;
    QLabel *m_rejectLabel = nullptr;
};

} // namespace telvana
