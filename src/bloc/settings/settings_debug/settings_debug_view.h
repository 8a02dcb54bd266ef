#pragma once

#include "bloc/settings/settings_debug/settings_debug_state.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;

namespace telvana
{

class AppLogs;
class CustomButton;
class SettingsDebugBloc;
class SettingsPage;

// The body of the log-file page: the heading and the "Show" and "Erase"
// buttons, both disabled while an operation runs.
class SettingsDebugViewWidget : public QWidget
{
    Q_OBJECT
public:
    using EventSink = std::function<void(const SettingsDebugEvent &)>;

    explicit SettingsDebugViewWidget(EventSink send, QWidget *parent = nullptr);

    void render(const SettingsDebugState &state);

    CustomButton *showButton() const { return m_show; }
    CustomButton *eraseButton() const { return m_erase; }
    // The confirmation asked before erasing; shown over the page by the erase button.
    QWidget *buildEraseConfirmation();

private:
    EventSink m_send;
    CustomButton *m_show = nullptr;
    CustomButton *m_erase = nullptr;
};

// The log-file page ("SettingsDebugView") of the user debug level.
class SettingsDebugView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *routeName = "SettingsDebugView";

    SettingsDebugView(AppLogs &logs, std::function<void()> onReturn, QWidget *parent = nullptr);
    ~SettingsDebugView() override;

    SettingsDebugBloc *bloc() const { return m_bloc.get(); }
    SettingsDebugViewWidget *content() const { return m_content; }
    // The last message shown, translated; empty before any.
    QString lastMessage() const { return m_lastMessage; }

private:
    void showMessage(const SettingsDebugState &state);

    std::unique_ptr<SettingsDebugBloc> m_bloc;
    SettingsDebugViewWidget *m_content = nullptr;
    SettingsPage *m_page = nullptr;
    QString m_lastMessage;
};

} // namespace telvana
