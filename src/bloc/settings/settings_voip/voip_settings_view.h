#pragma once

#include "bloc/settings/settings_core_link.h"
#include "bloc/settings/settings_voip/voip_settings_bloc.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QRadioButton;

namespace telvana
{

class LoadingView;
class SettingsCheckboxWidget;
class SettingsPage;
class STUNServerField;
class UserRepository;
class WarningButton;

// The body of the VoIP settings page: call control, the STUN server with
// "Apply changes now" after a stored edit, and, for a user with TURN
// credentials, the TURN switch and mode. TURN credentials themselves are
// never shown.
class VoIPSettingsViewWidget : public QWidget
{
    Q_OBJECT
public:
    using EventSink = std::function<void(const VoIPSettingsEvent &)>;

    // `hasTurn` is asked at every redraw; `reconnect` runs when "Apply changes now" is pressed.
    VoIPSettingsViewWidget(EventSink send, std::function<bool()> hasTurn, std::function<void()> reconnect,
        const QString &initialStun, QWidget *parent = nullptr);

    void render(const VoIPSettingsState &state);

    SettingsCheckboxWidget *declineInbound() const { return m_decline; }
    STUNServerField *stunField() const { return m_stun; }
    WarningButton *applyButton() const { return m_apply; }
    QWidget *turnSection() const { return m_turnSection; }
    SettingsCheckboxWidget *useTurn() const { return m_useTurn; }
    LoadingView *turnProgress() const { return m_turnProgress; }
    QWidget *turnModeRows() const { return m_modeRows; }
    QRadioButton *modeAll() const { return m_all; }
    QRadioButton *modeRelay() const { return m_relay; }

private:
    EventSink m_send;
    std::function<bool()> m_hasTurn;
    SettingsCheckboxWidget *m_decline = nullptr;
    STUNServerField *m_stun = nullptr;
    WarningButton *m_apply = nullptr;
    QWidget *m_turnSection = nullptr;
    SettingsCheckboxWidget *m_useTurn = nullptr;
    LoadingView *m_turnProgress = nullptr;
    QWidget *m_modeRows = nullptr;
    QRadioButton *m_all = nullptr;
    QRadioButton *m_relay = nullptr;
    bool m_syncing = false;
};

// The VoIP settings page ("VoIPSettingsView").
class VoIPSettingsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *routeName = "VoIPSettingsView";

    VoIPSettingsView(SettingsRepository &repository, UserRepository &user, TurnRefresherControl turn,
        SettingsCoreLink link, std::function<void()> onReturn, QWidget *parent = nullptr);
    ~VoIPSettingsView() override;

    VoIPSettingsBloc *bloc() const { return m_bloc.get(); }
    VoIPSettingsViewWidget *content() const { return m_content; }
    SettingsPage *page() const { return m_page; }

private:
    std::unique_ptr<VoIPSettingsBloc> m_bloc;
    VoIPSettingsViewWidget *m_content = nullptr;
    SettingsPage *m_page = nullptr;
};

} // namespace telvana
