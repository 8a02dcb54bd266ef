#pragma once

#include "bloc/settings/settings_media/media_settings_state.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QStackedLayout;

namespace telvana
{

class ErrorPage;
class LoadingView;
class MediaRepository;
class MediaSettingsBloc;
class SettingsButton;
class SettingsPage;
class SettingsRepository;

// The body of the media page: a loading view while the cache is measured or
// cleared, the size and "Clear cache" when known, the error page on failure.
class MediaSettingsViewWidget : public QWidget
{
    Q_OBJECT
public:
    using EventSink = std::function<void(const MediaSettingsEvent &)>;

    explicit MediaSettingsViewWidget(EventSink send, QWidget *parent = nullptr);

    void render(const MediaSettingsState &state);

    bool isLoading() const;
    bool isError() const;
    QString shownSize() const;
    SettingsButton *clearButton() const { return m_clear; }
    ErrorPage *errorPage() const { return m_error; }
    // The confirmation asked before clearing; shown over the page by the clear button.
    QWidget *buildClearConfirmation();

private:
    EventSink m_send;
    QStackedLayout *m_stack = nullptr;
    LoadingView *m_loading = nullptr;
    QWidget *m_loaded = nullptr;
    QLabel *m_size = nullptr;
    SettingsButton *m_clear = nullptr;
    ErrorPage *m_error = nullptr;
};

// The media settings page ("MediaSettingsView"): measures the cache at once.
class MediaSettingsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *routeName = "MediaSettingsView";

    MediaSettingsView(MediaRepository &media, SettingsRepository &settings, std::function<void()> onReturn,
        QWidget *parent = nullptr);
    ~MediaSettingsView() override;

    MediaSettingsBloc *bloc() const { return m_bloc.get(); }
    MediaSettingsViewWidget *content() const { return m_content; }

private:
    std::unique_ptr<MediaSettingsBloc> m_bloc;
    MediaSettingsViewWidget *m_content = nullptr;
    SettingsPage *m_page = nullptr;
};

} // namespace telvana
