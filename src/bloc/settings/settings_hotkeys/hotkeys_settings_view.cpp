/*
 * Builds the hotkeys page and ties it to its bloc. The inner widget knows no bloc: it draws the
 * state handed to render and passes switch changes to its sink as events. The outer page owns the
 * bloc, feeds it those events and renders the states it reports.
 */
#include "bloc/settings/settings_hotkeys/hotkeys_settings_view.h"

#include "bloc/settings/components/settings_controls_widget.h"
#include "bloc/settings/settings_hotkeys/hotkeys_settings_bloc.h"
#include "bloc/settings/settings_page.h"
#include "ui/context.h"
#include "ui/painting/app_colors.h"
#include "ui/retranslate.h"
#include "ui/widgets/loading_view.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace telvana
{

HotkeysSettingsViewWidget::HotkeysSettingsViewWidget(EventSink send, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
{
    setObjectName(QStringLiteral("HotkeysSettingsViewWidget"));
    m_stack = new QStackedLayout(this);
    m_loading = new LoadingView;
    m_loaded = new QWidget;
    auto *rows = new QVBoxLayout(m_loaded);
    rows->setContentsMargins(0, 12, 0, 0);
    rows->setSpacing(4);
    // Both lists grow in the order of hotkeysSettingsActions(), so index 0 is answerCall and index
    // 1 is declineEndCall. render and the lookups below depend on that.
    for (HotkeysSettingsAction action : hotkeysSettingsActions()) {
        auto *box = new SettingsCheckboxWidget(hotkeysSettingsActionLabel(action), [this, action](bool value) {
            // Anything but answerCall falls to the else branch, so a third action needs a branch
            // of its own here.
            if (action == HotkeysSettingsAction::answerCall)
                m_send(SettingsHotkeysToggleAcceptCallEvent { value });
            else
                m_send(SettingsHotkeysToggleDeclineEndCallEvent { value });
        });
        box->setObjectName(action == HotkeysSettingsAction::answerCall ? QStringLiteral("answerCall")
                                                                       : QStringLiteral("declineEndCall"));
        auto *combination = new QLabel;
        // Under the title, in line with its text.
        combination->setContentsMargins(30, 0, 0, 4);
        TextStyle { AppColors::black60(), BuildContextExtension(this).smallFontSize(), 400 }.applyTo(combination);
        // The text is set only inside this callback, so a language change replaces the combination
        // as well.
        retranslateOnLanguageChange(
            combination, [combination, action] { combination->setText(hotkeysSettingsActionCombination(action)); });
        rows->addWidget(box);
        rows->addWidget(combination);
        m_rows.append(box);
        m_combinations.append(combination);
    }
    rows->addStretch(1);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_loaded);
    render(SettingsHotkeysLoadingState {});
}

void HotkeysSettingsViewWidget::render(const HotkeysSettingsState &state)
{
    const auto *loaded = std::get_if<SettingsHotkeysLoadedState>(&state);
    if (!loaded) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    // Fixed indexes: reordering hotkeysSettingsActions() without changing these two lines would
    // swap the flags.
    m_rows[0]->setChecked(loaded->isAcceptCallEnabled);
    m_rows[1]->setChecked(loaded->isDeclineEndCallEnabled);
    m_stack->setCurrentWidget(m_loaded);
}

bool HotkeysSettingsViewWidget::isLoading() const
{
    return m_stack->currentWidget() == m_loading;
}

SettingsCheckboxWidget *HotkeysSettingsViewWidget::row(HotkeysSettingsAction action) const
{
    // An action absent from the list gives index -1, for which value() returns a null pointer
    // instead of asserting.
    return m_rows.value(hotkeysSettingsActions().indexOf(action));
}

QString HotkeysSettingsViewWidget::shownCombination(HotkeysSettingsAction action) const
{
    QLabel *label = m_combinations.value(hotkeysSettingsActions().indexOf(action));
    return label ? label->text() : QString();
}

HotkeysSettingsView::HotkeysSettingsView(
    SettingsRepository &repository, std::function<void()> onReturn, QWidget *parent)
    : QWidget(parent)
    , m_bloc(createBloc<HotkeysSettingsBloc>(repository))
{
    setObjectName(QString::fromLatin1(routeName));
    HotkeysSettingsBloc *bloc = m_bloc.get();
    m_content = new HotkeysSettingsViewWidget([bloc](const HotkeysSettingsEvent &event) { bloc->add(event); });
    m_page = new SettingsPage(QStringLiteral("Hotkeys"), { m_content }, std::move(onReturn), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    // Subscribing comes before the load event, so the state that the load produces cannot be
    // missed.
    bloc->subscribe(this, [this](const HotkeysSettingsState &state) { m_content->render(state); });
    bloc->add(SettingsHotkeysLoad {});
    // Draws the bloc's present state at once, without waiting for a change to be reported.
    m_content->render(bloc->state());
}

HotkeysSettingsView::~HotkeysSettingsView()
{
    // Gives the bloc up for closing instead of leaving it to the plain deletion by m_bloc.
    closeAndDestroy(std::move(m_bloc));
}

} // namespace telvana
