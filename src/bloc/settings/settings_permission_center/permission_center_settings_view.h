#pragma once

#include "bloc/settings/settings_permission_center/permission_center_settings_event.h"
#include "bloc/settings/settings_permission_center/permission_center_settings_state.h"

#include <QWidget>
#include <functional>
#include <memory>

class QStackedLayout;
class QVBoxLayout;

namespace telvana
{

class DelayButton;
class ErrorPage;
class LoadingView;
class PermissionCenterSettingsBloc;
class PermissionsManager;
class SettingsPage;

// One permission: title over subtitle, the red error icon at the right end
// while it is not granted.
class PermissionStatusView : public QWidget
{
    Q_OBJECT
public:
    explicit PermissionStatusView(const PermissionCenterRow &row, QWidget *parent = nullptr);
    bool showsMissing() const { return m_missing; }
    QString title() const;

private:
    QString m_titleKey;
    bool m_missing = false;
};

// The body of the permission centre: loading, the rows with "Allow
// permissions", or the error page with its reload.
class SystemSettingsViewWidget : public QWidget
{
    Q_OBJECT
public:
    using EventSink = std::function<void(const PermissionCenterSettingsEvent &)>;

    explicit SystemSettingsViewWidget(EventSink send, QWidget *parent = nullptr);

    void render(const PermissionCenterSettingsState &state);

    bool isLoading() const;
    bool isError() const;
    QList<PermissionStatusView *> rows() const { return m_rows; }
    DelayButton *allowButton() const { return m_allow; }
    ErrorPage *errorPage() const { return m_error; }

private:
    EventSink m_send;
    QStackedLayout *m_stack = nullptr;
    LoadingView *m_loading = nullptr;
    QWidget *m_loaded = nullptr;
    QVBoxLayout *m_rowsColumn = nullptr;
    QList<PermissionStatusView *> m_rows;
    DelayButton *m_allow = nullptr;
    ErrorPage *m_error = nullptr;
};

// The permission centre page ("PermissionCenterSettingsView"), opened from
// the main page's missing-permission notice.
class PermissionCenterSettingsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *routeName = "PermissionCenterSettingsView";

    PermissionCenterSettingsView(
        PermissionsManager &manager, std::function<void()> onReturn, QWidget *parent = nullptr);
    ~PermissionCenterSettingsView() override;

    PermissionCenterSettingsBloc *bloc() const { return m_bloc.get(); }
    SystemSettingsViewWidget *content() const { return m_content; }

private:
    std::unique_ptr<PermissionCenterSettingsBloc> m_bloc;
    SystemSettingsViewWidget *m_content = nullptr;
    SettingsPage *m_page = nullptr;
};

} // namespace telvana
