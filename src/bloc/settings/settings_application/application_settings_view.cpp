/*
 * Builds the application settings page in two layers. The inner widget only draws a state and
 * sends events, while the outer one owns the bloc, frames the content in a settings page and
 * connects the two. User changes go from the controls through the sink to the bloc, and new states
 * come back through the subscription to render(). A language choice also asks for the application
 * settings to be applied.
 */
#include "bloc/settings/settings_application/application_settings_view.h"

#include "bloc/settings/components/settings_controls_widget.h"
#include "bloc/settings/settings_application/application_settings_bloc.h"
#include "bloc/settings/settings_page.h"

#include <QVBoxLayout>

namespace telvana
{

namespace
{

// Keeps the order of applicationLanguages(), because the drop-down reports a choice by index and
// that index is looked up in the same list.
QList<QString> languageKeys()
{
    QList<QString> keys;
    for (const Language &language : applicationLanguages())
        keys.append(QString::fromUtf8(language.name));
    return keys;
}

} // namespace

ApplicationSettingsViewWidget::ApplicationSettingsViewWidget(
    EventSink send, std::function<void()> applyAppSettings, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
    , m_applyAppSettings(std::move(applyAppSettings))
{
    setObjectName(QStringLiteral("ApplicationSettingsViewWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The controls are created without a parent; adding them to the layout hands them to this
    // widget.
    layout->addWidget(new SettingsHeadingWidget("Application window settings"));
    // The sink is called without a check, so it must hold a function, whereas the apply function
    // may be empty.
    m_alwaysOnTop = new SettingsCheckboxWidget(
        "Always on top", [this](bool value) { m_send(ApplicationSettingsUpdateAlwaysOnTopEvent { value }); });
    m_alwaysOnTop->setObjectName(QStringLiteral("alwaysOnTop"));
    layout->addWidget(m_alwaysOnTop);
    layout->addSpacing(8);
    layout->addWidget(settingsDivider());
    m_language = new SettingsDropdownWidget("Language", languageKeys(), true, [this](int index) {
        const QList<Language> &languages = applicationLanguages();
        if (index < 0 || index >= languages.size())
            return;
        // Stored first: the apply reads the stored tree.
        m_send(ApplicationSettingsUpdateLangEvent { languages[index].code });
        if (m_applyAppSettings)
            m_applyAppSettings();
    });
    m_language->setObjectName(QStringLiteral("language"));
    layout->addWidget(m_language);
    // Shows the defaults until a real state is drawn: the box checked and "en", which is index 0.
    // Neither setter calls back, so this sends no event.
    render(ApplicationSettingsState {});
}

void ApplicationSettingsViewWidget::render(const ApplicationSettingsState &state)
{
    m_alwaysOnTop->setChecked(state.alwaysOnTop);
    // A code this installation does not offer selects nothing.
    m_language->setCurrentIndex(applicationLanguageIndex(state.lang).value_or(-1));
}

ApplicationSettingsView::ApplicationSettingsView(
    SettingsRepository &repository, SettingsCoreLink link, std::function<void()> onReturn, QWidget *parent)
    : QWidget(parent)
    , m_bloc(createBloc<ApplicationSettingsBloc>(repository))
{
    setObjectName(QString::fromLatin1(routeName));
    ApplicationSettingsBloc *bloc = m_bloc.get();
    // The link is captured by copy, so the content does not depend on the constructor's parameter.
    m_content = new ApplicationSettingsViewWidget([bloc](const ApplicationSettingsEvent &event) { bloc->add(event); },
        [link] { link.requestApplyAppSettings(); });
    // Replaces the defaults with the bloc's current state before the subscription below starts to
    // bring later ones.
    m_content->render(bloc->state());
    m_page = new SettingsPage(QStringLiteral("Application settings"), { m_content }, std::move(onReturn), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    bloc->subscribe(this, [this](const ApplicationSettingsState &state) { m_content->render(state); });
}

// The bloc is handed over here, before the base destructor deletes the child widgets.
ApplicationSettingsView::~ApplicationSettingsView()
{
    closeAndDestroy(std::move(m_bloc));
}

} // namespace telvana
