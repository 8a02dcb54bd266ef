/*
 * Draws the VoIP settings and turns edits into events for the bloc. The body widget builds its
 * controls once, and render() then sets their values, visibility and enabled state from a
 * VoIPSettingsState. Because setting a control can fire its own change handler, render() raises
 * m_syncing, and the STUN and TURN mode handlers stay silent while it is up. VoIPSettingsView owns
 * the bloc, supplies the TURN check and the reconnect action, and redraws the body whenever the
 * subscription delivers a state.
 */
#include "bloc/settings/settings_voip/voip_settings_view.h"

#include "bloc/settings/components/settings_controls_widget.h"
#include "bloc/settings/settings_page.h"
#include "repositories/user_repository.h"
#include "services/localization.h"
#include "ui/buttons/custom_button.h"
#include "ui/context.h"
#include "ui/form/stun_server_field.h"
#include "ui/painting/app_colors.h"
#include "ui/retranslate.h"
#include "ui/widgets/loading_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

// Makes a small wrapped label whose text follows the interface language. The key is copied into a
// QString held by the callback, so the caller's pointer is not needed later. The label gets its
// text nowhere else.
QLabel *note(const char *key)
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    TextStyle style = BuildContextExtension(label).textStyleForSettingsSubTitle();
    style.size = BuildContextExtension(label).smallFontSize();
    style.applyTo(label);
    const QString text = QString::fromUtf8(key);
    retranslateOnLanguageChange(label, [label, text] { label->setText(translate(text)); });
    return label;
}

// Works like note(), but keeps the subtitle style's own font size.
QLabel *subtitle(const char *key)
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    BuildContextExtension(label).textStyleForSettingsSubTitle().applyTo(label);
    const QString text = QString::fromUtf8(key);
    retranslateOnLanguageChange(label, [label, text] { label->setText(translate(text)); });
    return label;
}

} // namespace

// Builds the sections from top to bottom and ends with a first render(). The order matters there,
// since render() uses the controls without null checks.
VoIPSettingsViewWidget::VoIPSettingsViewWidget(EventSink send, std::function<bool()> hasTurn,
    std::function<void()> reconnect, const QString &initialStun, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
    , m_hasTurn(std::move(hasTurn))
{
    setObjectName(QStringLiteral("VoIPSettingsViewWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    layout->addWidget(subtitle("Call control"));
    m_decline = new SettingsCheckboxWidget("Reject incoming calls while active conversation",
        [this](bool value) { m_send(VoIPSettingsUpdateDeclineInboundEvent { value }); });
    m_decline->setObjectName(QStringLiteral("declineInbound"));
    layout->addWidget(m_decline);
    layout->addWidget(settingsDivider());

    layout->addWidget(subtitle("Connection settings"));
    m_stun = new STUNServerField(initialStun,
        translate("Enter a custom STUN server, for example stun.example.org:3478"), translate("STUN server"));
    m_stun->setObjectName(QStringLiteral("stunServer"));
    // The field expects a ready message, so the error code is translated here; nullopt means that
    // the text is accepted.
    m_stun->setValidator([](const QString &text) -> std::optional<QString> {
        const auto error = STUNServer::validator(text);
        if (!error)
            return std::nullopt;
        return translate(stunServerValidationErrorMessage(*error));
    });
    // Without the guard, the setText() call in render() could come back as a user edit and store
    // the server again.
    m_stun->setChangeHandler([this](const QString &text) {
        if (!m_syncing)
            m_send(VoIPSettingsUpdateUserSTUNServerEvent { text });
    });
    layout->addWidget(m_stun);
    layout->addWidget(
        note("Built-in STUN servers: stun.l.google.com:19302 and stun1.l.google.com:19302. To use your custom "
             "STUN-server with max priority, enter its address in the field."));
    // The reconnect runs first. The reset event then returns the form status to initial, and the
    // redraw that follows hides this button until the next stored edit.
    m_apply = new WarningButton(
        translate("Apply changes now"),
        [this, reconnect = std::move(reconnect)] {
            if (reconnect)
                reconnect();
            m_send(ResetUserSTUNServerFormEvent {});
        },
        160, 18, 400);
    m_apply->setObjectName(QStringLiteral("applyChangesNow"));
    layout->addWidget(m_apply, 0, Qt::AlignHCenter);
    layout->addWidget(settingsDivider());

    // The TURN controls share one parent widget, so render() can hide the whole section with a
    // single call.
    m_turnSection = new QWidget;
    auto *turn = new QVBoxLayout(m_turnSection);
    turn->setContentsMargins(0, 0, 0, 0);
    turn->setSpacing(4);
    turn->addWidget(subtitle("TURN settings"));
    auto *useTurnRow = new QHBoxLayout;
    useTurnRow->setSpacing(8);
    m_useTurn = new SettingsCheckboxWidget(
        "Use TURN", [this](bool value) { m_send(VoIPSettingsUpdateUseTurnEvent { value }); });
    m_useTurn->setObjectName(QStringLiteral("useTurn"));
    m_turnProgress = new LoadingView;
    m_turnProgress->setFixedSize(16, 16);
    useTurnRow->addWidget(m_useTurn);
    useTurnRow->addWidget(m_turnProgress);
    useTurnRow->addStretch(1);
    turn->addLayout(useTurnRow);
    m_modeRows = new QWidget;
    auto *modes = new QVBoxLayout(m_modeRows);
    modes->setContentsMargins(0, 0, 0, 0);
    modes->addWidget(subtitle("TURN mode"));
    m_all = new QRadioButton;
    m_relay = new QRadioButton;
    // One callback names both buttons, so m_relay has to be created before it is registered.
    retranslateOnLanguageChange(m_all, [this] {
        m_all->setText(translate("All"));
        m_relay->setText(translate("Relay"));
    });
    auto *group = new QButtonGroup(m_modeRows);
    group->addButton(m_all);
    group->addButton(m_relay);
    modes->addWidget(m_all);
    modes->addWidget(m_relay);
    // Switching between the modes toggles both buttons. Going from All to Relay, All reports false
    // and is ignored, and Relay reports true and sends the one event.
    connect(m_all, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_syncing)
            m_send(VoIPSettingsUpdateTurnModeEvent { TurnMode::all });
    });
    connect(m_relay, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_syncing)
            m_send(VoIPSettingsUpdateTurnModeEvent { TurnMode::relay });
    });
    turn->addWidget(m_modeRows);
    turn->addWidget(
        note("TURN server helps establish connections when direct peer-to-peer connection is not possible. \"All\" "
             "mode uses TURN as fallback, \"Relay\" mode forces all traffic through TURN server."));
    layout->addWidget(m_turnSection);
    layout->addStretch(1);
    // Only the STUN text is known at this point; the other values are the defaults of VoIPSettings
    // until the owner draws the bloc's state.
    render(VoIPSettingsState::fromSettings(VoIPSettings { .userSTUNServer = initialStun }));
}

// Copies a state into the controls without sending STUN or TURN mode events. It can be repeated
// with the same state.
void VoIPSettingsViewWidget::render(const VoIPSettingsState &state)
{
    m_syncing = true;
    m_decline->setChecked(state.declineInbound);
    // The field keeps what is typed; a redraw only replaces a text that differs.
    if (m_stun->text() != state.stunServer.value)
        m_stun->setText(state.stunServer.value);
    const auto error = state.stunServer.error();
    m_stun->setErrorText(
        error ? std::optional<QString>(translate(stunServerValidationErrorMessage(*error))) : std::nullopt);
    // The button is offered only after a valid server was stored: an untouched form is initial and
    // a rejected text is canceled.
    m_apply->setVisible(state.formStatus == VoIPFormStatus::success);

    // An empty m_hasTurn counts as no TURN. The answer is asked for again on each redraw, so a
    // change in the user shows at the next one.
    m_turnSection->setVisible(m_hasTurn && m_hasTurn());
    m_useTurn->setChecked(state.useTurn);
    // The switch is locked while credentials are being fetched, so the user cannot turn TURN off
    // in the middle of a start.
    m_useTurn->setEnabled(!state.isRefreshingTurnCredentials);
    m_turnProgress->setVisible(state.isRefreshingTurnCredentials);
    m_modeRows->setVisible(state.useTurn);
    // In an exclusive group, unchecking the checked button has no effect. For a change from All to
    // Relay this line therefore does nothing, and checking Relay below is what clears All.
    m_all->setChecked(state.turnMode == TurnMode::all);
    m_relay->setChecked(state.turnMode == TurnMode::relay);
    m_syncing = false;
}

VoIPSettingsView::VoIPSettingsView(SettingsRepository &repository, UserRepository &user, TurnRefresherControl turn,
    SettingsCoreLink link, std::function<void()> onReturn, QWidget *parent)
    : QWidget(parent)
    , m_bloc(createBloc<VoIPSettingsBloc>(repository, std::move(turn)))
{
    setObjectName(QString::fromLatin1(routeName));
    VoIPSettingsBloc *bloc = m_bloc.get();
    // The check below keeps this pointer, so the user repository must outlive the page.
    UserRepository *users = &user;
    m_content = new VoIPSettingsViewWidget([bloc](const VoIPSettingsEvent &event) { bloc->add(event); },
        [users] {
            const std::optional<User> current = users->getUser();
            // The TURN section is shown for a signed-in user who has a turnTtl value, whatever
            // that value is.
            return current && current->turnTtl.has_value();
        },
        [link] { link.requestReconnectVoIP(); }, bloc->state().stunServer.value);
    // The body's constructor knew only the STUN text, so the full state is drawn once before the
    // subscription takes over.
    m_content->render(bloc->state());
    m_page = new SettingsPage(QStringLiteral("VoIP settings"), { m_content }, std::move(onReturn), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    bloc->subscribe(this, [this](const VoIPSettingsState &state) { m_content->render(state); });
}

VoIPSettingsView::~VoIPSettingsView()
{
    // The bloc is handed over here, while the child widgets still exist; QWidget's destructor
    // deletes them afterwards, and their sink holds a plain pointer to the bloc.
    closeAndDestroy(std::move(m_bloc));
}

} // namespace telvana
