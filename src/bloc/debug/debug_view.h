#pragma once

#include "bloc/debug/debug_bloc.h"
#include "bloc/debug/debug_dump.h"
#include "bloc/settings/settings_core_link.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace telvana
{

class RegistrationServerField;

// The error text under the registration-server field while its input breaks its rule (translated).
std::optional<QString> debugRegistrationServerErrorText(const DebugState &state);
// The field's label: "User registration server" (translated), ": " and the stored user's server or "null".
QString debugRegistrationServerLabel(const DebugState &state);
// The dump lines of each tab; the information tab's separators are empty lines.
QList<DumpLine> debugInformationLines(const DebugState &state, const Json &debugFlags);
QList<DumpLine> debugAccountLines(const DebugState &state);
QList<DumpLine> debugStorageLines(const DebugState &state);
QList<DumpLine> debugDeviceLines(const DebugState &state);
QList<DumpLine> debugPermissionLines(const DebugState &state);

// The administrators' diagnostics page: an app bar with the title and a
// refresh button, six icon tabs (information, account, storage, headset,
// shield, settings) over their pages. It draws the state it is given.
class DebugViewWidget : public QWidget
{
    Q_OBJECT
public:
    using EventSink = std::function<void(const DebugEvent &)>;
    // Asks for the export destination: (title, proposed file name) -> chosen path or empty.
    using SaveFileChooser = std::function<QString(QWidget *parent, const QString &title, const QString &proposedName)>;

    DebugViewWidget(EventSink send, SettingsCoreLink link, std::function<void()> onReturn, QWidget *parent = nullptr);

    void render(const DebugState &state);
    void setSaveFileChooser(SaveFileChooser chooser) { m_chooseFile = std::move(chooser); }

    int tabCount() const;
    void showTab(int index);
    QWidget *tabPage(int index) const;
    RegistrationServerField *registrationServerField() const { return m_field; }
    QLabel *registrationServerLabel() const { return m_fieldLabel; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *eraseButton() const { return m_erase; }
    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *backButton() const { return m_back; }
    // Every text the page shows, in all its tabs (labels and fields).
    QStringList shownTexts() const;

    // The "Save" button's work: cloud upload, SIP reconnect, reload.
    void save();
    void exportLog();

private:
    QWidget *buildSettingsTab();
    void fillLines(int tab, const QList<DumpLine> &lines);

    EventSink m_send;
    SettingsCoreLink m_link;
    SaveFileChooser m_chooseFile;
    std::optional<DebugState> m_drawn;
    QLabel *m_title = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_refresh = nullptr;
    QList<QToolButton *> m_tabs;
    QStackedWidget *m_pages = nullptr;
    QList<QVBoxLayout *> m_lineLayouts;
    QLabel *m_fieldLabel = nullptr;
    RegistrationServerField *m_field = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_logFile = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_erase = nullptr;
    QPushButton *m_throw = nullptr;
    bool m_syncing = false;
};

// The page of route "DebugView": at the admin debug level the diagnostics
// with a state object of its own for as long as it is shown; at any other
// level an empty page.
class DebugView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *routeName = "DebugView";

    DebugView(DebugRepositories repositories, SettingsCoreLink link, std::function<void()> onReturn,
        QWidget *parent = nullptr);
    ~DebugView() override;

    DebugBloc *bloc() const { return m_bloc.get(); }
    DebugViewWidget *content() const { return m_content; }

private:
    std::unique_ptr<DebugBloc> m_bloc;
    DebugViewWidget *m_content = nullptr;
};

} // namespace telvana
