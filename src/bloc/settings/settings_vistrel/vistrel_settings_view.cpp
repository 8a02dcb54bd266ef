/*
 * Puts the Vistrel settings on screen and turns the user's choices into events.
 * VistrelSettingsView owns the bloc and closes the loop: a control sends its event through the
 * sink to bloc->add(), and the state that comes back through the subscription is drawn by
 * render(). The body widget stores no settings of its own and knows nothing of the bloc, so any
 * sink can drive it.
 */
#include "bloc/settings/settings_vistrel/vistrel_settings_view.h"

#include "bloc/settings/components/settings_controls_widget.h"
#include "bloc/settings/settings_page.h"
#include "bloc/settings/settings_vistrel/vistrel_settings_bloc.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace telvana
{

VistrelSettingsViewWidget::VistrelSettingsViewWidget(EventSink send, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
{
    setObjectName(QStringLiteral("VistrelSettingsViewWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *lists = new QHBoxLayout;
    lists->setSpacing(8);
    // The list reports a position, while the event carries the value found there: index 1 sends
    // vistrelPeriodChoices()[1], not 1. An index outside the list, such as -1 for no selection,
    // sends nothing.
    m_period = new SettingsDropdownWidget("Term in days", vistrelPeriodChoices(), false, [this](int index) {
        if (index >= 0 && index < vistrelPeriodChoices().size())
            m_send(VistrelSettingsUpdatePeriodInDaysEvent { vistrelPeriodChoices()[index] });
    });
    m_period->setObjectName(QStringLiteral("periodInDays"));
    m_sessions
        = new SettingsDropdownWidget("Sessions per period", vistrelSessionsLimitChoices(), false, [this](int index) {
              if (index >= 0 && index < vistrelSessionsLimitChoices().size())
                  m_send(VistrelSettingsUpdateSessionsLimitEvent { vistrelSessionsLimitChoices()[index] });
          });
    m_sessions->setObjectName(QStringLiteral("sessionsLimit"));
    lists->addWidget(m_period, 1);
    lists->addWidget(m_sessions, 1);
    layout->addLayout(lists);
    layout->addSpacing(8);

    layout->addWidget(new SettingsHeadingWidget("Information to be displayed in Orvanta Vistrel"));
    m_generalInfo = new SettingsCheckboxWidget(
        "Section \"Summary\"", [this](bool value) { m_send(VistrelSettingsUpdateGeneralInfoLimitEvent { value }); });
    m_generalInfo->setObjectName(QStringLiteral("enabledGeneralInfo"));
    m_allSessions = new SettingsCheckboxWidget("All sessions for period",
        [this](bool value) { m_send(VistrelSettingsUpdateAllSessionsForPeriodEvent { value }); });
    m_allSessions->setObjectName(QStringLiteral("enabledAllSessionsForPeriod"));
    m_topPages = new SettingsCheckboxWidget("Top 5 pages for period",
        [this](bool value) { m_send(VistrelSettingsUpdateTopPagesForPeriodEvent { value }); });
    m_topPages->setObjectName(QStringLiteral("enabledTopPagesForPeriod"));
    layout->addWidget(m_generalInfo);
    layout->addWidget(m_allSessions);
    layout->addWidget(m_topPages);
    // Gives the controls the default state's values until the owner draws the real one. It has to
    // come last, because render() uses all five controls without a null check.
    render(VistrelSettingsState {});
}

void VistrelSettingsViewWidget::render(const VistrelSettingsState &state)
{
    // A value stored by another installation that this list does not offer selects nothing.
    m_period->setCurrentIndex(vistrelPeriodChoices().indexOf(state.periodInDays));
    m_sessions->setCurrentIndex(vistrelSessionsLimitChoices().indexOf(state.sessionsLimit));
    m_generalInfo->setChecked(state.enabledGeneralInfo);
    m_allSessions->setChecked(state.enabledAllSessionsForPeriod);
    m_topPages->setChecked(state.enabledTopPagesForPeriod);
}

// The bloc is built in the initialiser list, since both the body's sink and the first drawing need
// it.
VistrelSettingsView::VistrelSettingsView(
    SettingsRepository &repository, std::function<void()> onReturn, QWidget *parent)
    : QWidget(parent)
    , m_bloc(createBloc<VistrelSettingsBloc>(repository))
{
    setObjectName(QString::fromLatin1(routeName));
    VistrelSettingsBloc *bloc = m_bloc.get();
    m_content = new VistrelSettingsViewWidget([bloc](const VistrelSettingsEvent &event) { bloc->add(event); });
    // Replaces the defaults drawn by the body's constructor with the bloc's current state; the
    // subscription below brings the later ones.
    m_content->render(bloc->state());
    m_page = new SettingsPage(QStringLiteral("Vistrel settings"), { m_content }, std::move(onReturn), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    bloc->subscribe(this, [this](const VistrelSettingsState &state) { m_content->render(state); });
}

VistrelSettingsView::~VistrelSettingsView()
{
    // The bloc is handed over here, before QWidget's destructor deletes the child widgets whose
    // sink holds a plain pointer to it.
    closeAndDestroy(std::move(m_bloc));
}

} // namespace telvana
