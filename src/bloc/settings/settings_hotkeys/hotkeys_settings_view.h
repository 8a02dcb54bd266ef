#pragma once

#include "bloc/settings/settings_hotkeys/hotkeys_settings_event.h"
#include "bloc/settings/settings_hotkeys/hotkeys_settings_state.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QStackedLayout;

namespace telvana
{

class HotkeysSettingsBloc;
class LoadingView;
class SettingsCheckboxWidget;
class SettingsPage;
class SettingsRepository;

// The body of the hotkeys page: a loading view until the flags are read,
// then one switch per hotkey with its key combination under it.
class HotkeysSettingsViewWidget : public QWidget
{
    Q_OBJECT
public:
    using EventSink = std::function<void(const HotkeysSettingsEvent &)>;

    explicit HotkeysSettingsViewWidget(EventSink send, QWidget *parent = nullptr);

    void render(const HotkeysSettingsState &state);

    bool isLoading() const;
    SettingsCheckboxWidget *row(HotkeysSettingsAction action) const;
    QString shownCombination(HotkeysSettingsAction action) const;

private:
    EventSink m_send;
    QStackedLayout *m_stack = nullptr;
    LoadingView *m_loading = nullptr;
    QWidget *m_loaded = nullptr;
    QList<SettingsCheckboxWidget *> m_rows;
    QList<QLabel *> m_combinations;
};

// The hotkeys page ("HotkeysSettingsView"): loads the stored flags at once.
class HotkeysSettingsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *routeName = "HotkeysSettingsView";

    HotkeysSettingsView(SettingsRepository &repository, std::function<void()> onReturn, QWidget *parent = nullptr);
    ~HotkeysSettingsView() override;

    HotkeysSettingsBloc *bloc() const { return m_bloc.get(); }
    HotkeysSettingsViewWidget *content() const { return m_content; }
    SettingsPage *page() const { return m_page; }

private:
    std::unique_ptr<HotkeysSettingsBloc> m_bloc;
    HotkeysSettingsViewWidget *m_content = nullptr;
    SettingsPage *m_page = nullptr;
};

} // namespace telvana
