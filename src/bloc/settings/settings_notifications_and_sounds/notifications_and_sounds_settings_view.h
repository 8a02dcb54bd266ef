/*
 * Declares the page in two layers. The outer view creates and owns the bloc, places the body in a
 * settings page, and forwards each bloc state to the body's render. The body turns user input into
 * events for its sink, or into device selections on the core link, and holds no reference to the
 * bloc. It can therefore be driven with any sink, link and picker.
 */
#pragma once

#include "bloc/settings/settings_core_link.h"
#include "bloc/settings/settings_notifications_and_sounds/notifications_and_sounds_settings_event.h"
#include "bloc/settings/settings_notifications_and_sounds/notifications_and_sounds_settings_state.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QSlider;
class QAbstractButton;

namespace telvana
{

class NotificationsAndSoundsSettingsBloc;
class SettingsCheckboxWidget;
class SettingsPage;
class SettingsRepository;

// Asks the employee for one sound file; answers nothing when cancelled.
using RingtoneFilePicker = std::function<std::optional<PickedRingtoneFile>(QWidget *parent)>;

// The system's file dialog for one audio file.
std::optional<PickedRingtoneFile> pickRingtoneWithFileDialog(QWidget *parent);

// The body of the notifications and sounds page: devices, volume and
// ringtone, call beeps, messenger notifications.
class NotificationsAndSoundsSettingsViewWidget : public QWidget
{
    Q_OBJECT
public:
    using EventSink = std::function<void(const NotificationsAndSoundsSettingsEvent &)>;

    // The sink has to be callable, since the controls call it without a test; an empty picker is
    // allowed and counts as a cancelled choice.
    NotificationsAndSoundsSettingsViewWidget(
        EventSink send, SettingsCoreLink core, RingtoneFilePicker picker, QWidget *parent = nullptr);

    // Draws the state; the device lists and selections are read from the core link.
    void render(const NotificationsAndSoundsSettingsState &state);

    // The accessors return pointers to child widgets that Qt's parent tree owns; callers must not
    // delete them.
    QComboBox *inputDevices() const { return m_inputs; }
    QComboBox *outputDevices() const { return m_outputs; }
    QSlider *volumeSlider() const { return m_volume; }
    QLabel *volumeLabel() const { return m_volumeValue; }
    QAbstractButton *chooseFileButton() const { return m_choose; }
    QLabel *ringtoneName() const { return m_name; }
    QAbstractButton *resetButton() const { return m_reset; }
    SettingsCheckboxWidget *callSound() const { return m_callSound; }
    SettingsCheckboxWidget *push() const { return m_push; }
    // The last error shown in the alert bar.
    QString lastAlert() const { return m_lastAlert; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // An absent or empty list disables the box; a selection that is not in the list leaves it
    // without a current entry.
    void fillDevices(
        QComboBox *box, const std::optional<QList<AudioDevice>> &list, const std::optional<AudioDevice> &selected);
    void chooseFile();

    EventSink m_send;
    SettingsCoreLink m_core;
    RingtoneFilePicker m_picker;
    // The last state drawn, kept so that a resize or a language change can redraw without asking
    // the bloc.
    NotificationsAndSoundsSettingsState m_state;
    QComboBox *m_inputs = nullptr;
    QComboBox *m_outputs = nullptr;
    QSlider *m_volume = nullptr;
    QLabel *m_volumeValue = nullptr;
    QAbstractButton *m_choose = nullptr;
    QLabel *m_name = nullptr;
    QAbstractButton *m_reset = nullptr;
    SettingsCheckboxWidget *m_callSound = nullptr;
    SettingsCheckboxWidget *m_push = nullptr;
    QString m_lastAlert;
    // True only while render updates the controls; the slider and device handlers then send
    // nothing.
    bool m_syncing = false;
};

// The notifications and sounds page ("NotificationsAndSoundsSettingsView").
class NotificationsAndSoundsSettingsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *routeName = "NotificationsAndSoundsSettingsView";

    // The picker can be replaced, so a file can be supplied without opening the system dialog.
    NotificationsAndSoundsSettingsView(SettingsRepository &repository, SettingsCoreLink core,
        std::function<void()> onReturn, RingtoneFilePicker picker = pickRingtoneWithFileDialog,
        QWidget *parent = nullptr);
    ~NotificationsAndSoundsSettingsView() override;

    NotificationsAndSoundsSettingsBloc *bloc() const { return m_bloc.get(); }
    NotificationsAndSoundsSettingsViewWidget *content() const { return m_content; }
    SettingsPage *page() const { return m_page; }

private:
    // Declared as a unique_ptr to a forward-declared type, which is why the destructor lives in
    // the source file; there the bloc is passed on for closing instead of simply being deleted.
    std::unique_ptr<NotificationsAndSoundsSettingsBloc> m_bloc;
    NotificationsAndSoundsSettingsViewWidget *m_content = nullptr;
    SettingsPage *m_page = nullptr;
};

} // namespace telvana
