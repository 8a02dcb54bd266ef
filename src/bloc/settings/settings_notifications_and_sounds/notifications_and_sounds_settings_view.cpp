/*
 * Builds the notifications page and connects it to its bloc in a loop: a control sends an event
 * through the sink, the bloc publishes a state, and render draws that state back into the
 * controls. Device choices take another path, straight to the core link's select functions, and
 * the lists are read from that link on each render. Because drawing also moves the slider,
 * m_syncing marks the time when changes come from render and must not be sent back as events. The
 * outer view owns the bloc, while the inner widget knows only the sink, the core link and the file
 * picker.
 */
#include "bloc/settings/settings_notifications_and_sounds/notifications_and_sounds_settings_view.h"

#include "bloc/settings/components/settings_controls_widget.h"
#include "bloc/settings/settings_notifications_and_sounds/notifications_and_sounds_settings_bloc.h"
#include "bloc/settings/settings_page.h"
#include "services/localization.h"
#include "ui/context.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/svg_picture.h"
#include "ui/painting/text_style.h"
#include "ui/retranslate.h"
#include "ui/widgets/settings/settings_button.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

// Used for the keyboard and page steps, for the ticks and for rounding, so the four stay in
// agreement.
constexpr int volumeStep = 10;

// The key is captured as a bare pointer and read again on each language change, so it must outlive
// the label; string literals do.
QLabel *fieldLabel(const char *key, QWidget *parent)
{
    auto *label = new QLabel(translate(QString::fromLatin1(key)), parent);
    label->setWordWrap(true);
    const BuildContextExtension context(parent);
    TextStyle { AppColors::black60(), context.mediumFontSize(), 400 }.applyTo(label);
    retranslateOnLanguageChange(label, [label, key] { label->setText(translate(QString::fromLatin1(key))); });
    return label;
}

} // namespace

// The result keeps the bare name for display beside the full path for reading: "/music/ring.mp3"
// gives fileName "ring.mp3". A cancelled dialog returns an empty path, which becomes nullopt.
std::optional<PickedRingtoneFile> pickRingtoneWithFileDialog(QWidget *parent)
{
    const QString path = QFileDialog::getOpenFileName(parent, translate(QStringLiteral("Choose file")), QString(),
        QStringLiteral("Audio (*.mp3 *.wav *.ogg *.oga *.flac *.m4a *.aac *.opus)"));
    if (path.isEmpty())
        return std::nullopt;
    return PickedRingtoneFile { QFileInfo(path).fileName(), path };
}

// The controls are created and connected first and drawn last, since render uses nearly every
// member pointer. Until the owner calls render, the page shows the default state.
NotificationsAndSoundsSettingsViewWidget::NotificationsAndSoundsSettingsViewWidget(
    EventSink send, SettingsCoreLink core, RingtoneFilePicker picker, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
    , m_core(std::move(core))
    , m_picker(std::move(picker))
{
    setObjectName(QStringLiteral("NotificationsAndSoundsSettingsViewWidget"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // Devices.
    column->addWidget(new SettingsHeadingWidget("Devices"));
    column->addWidget(fieldLabel("Audio input device", this));
    m_inputs = new QComboBox;
    m_inputs->setObjectName(QStringLiteral("audioInputDevice"));
    column->addWidget(m_inputs);
    column->addWidget(fieldLabel("Audio output device", this));
    m_outputs = new QComboBox;
    m_outputs->setObjectName(QStringLiteral("audioOutputDevice"));
    column->addWidget(m_outputs);
    // Long device names never widen the page.
    for (QComboBox *box : { m_inputs, m_outputs }) {
        // Bases the size hint on the minimum contents length below instead of on the longest item.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
        // Ignored makes the layout disregard the hint's width, so the box takes whatever width the
        // column has.
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    // Builds the handler for either box. The inner lambda captures by value, so it stays valid
    // after the constructor has returned.
    const auto onChosen = [this](QComboBox *box, bool input) {
        return [this, box, input](int index) {
            if (m_syncing || index < 0)
                return;
            // Reads the list afresh, since it may have changed after the box was filled. An index
            // beyond the new end is dropped, as is index 0 of the "Unknown" entry, which stands
            // for an absent or empty list.
            const SettingsAudioDevices devices = m_core.currentAudioDevices();
            const auto &list = input ? devices.inputs : devices.outputs;
            if (!list || index >= list->size())
                return;
            const AudioDevice device = list->at(index);
            const auto &select = input ? m_core.selectAudioInput : m_core.selectAudioOutput;
            if (select)
                select(device);
        };
    };
    // The activated signal comes from a user's choice only, not from setCurrentIndex, so refilling
    // the boxes selects no device.
    connect(m_inputs, &QComboBox::activated, this, onChosen(m_inputs, true));
    connect(m_outputs, &QComboBox::activated, this, onChosen(m_outputs, false));
    column->addWidget(settingsDivider());

    // Volume and ringtone.
    column->addWidget(new SettingsHeadingWidget("Volume settings"));
    column->addWidget(fieldLabel("Ringtone volume", this));
    auto *volumeRow = new QHBoxLayout;
    volumeRow->addWidget(new SvgPicture(
        QStringLiteral("assets/images/settings_menu/notifications.svg"), 20, QColor(AppColors::black60())));
    m_volume = new QSlider(Qt::Horizontal);
    m_volume->setObjectName(QStringLiteral("ringtoneVolume"));
    m_volume->setRange(0, 100);
    m_volume->setSingleStep(volumeStep);
    m_volume->setPageStep(volumeStep);
    m_volume->setTickInterval(volumeStep);
    m_volume->setTickPosition(QSlider::TicksBelow);
    volumeRow->addWidget(m_volume, 1);
    m_volumeValue = new QLabel;
    m_volumeValue->setObjectName(QStringLiteral("ringtoneVolumeValue"));
    volumeRow->addWidget(m_volumeValue);
    column->addLayout(volumeRow);
    // Rounds to the nearest step with integer division: 74 gives 79 / 10 * 10 = 70, and 75 gives
    // 80. At the ends, 4 gives 0 and 100 stays 100.
    connect(m_volume, &QSlider::valueChanged, this, [this](int value) {
        // The slider stops at the ten steps only.
        const int snapped = (value + volumeStep / 2) / volumeStep * volumeStep;
        if (snapped != value) {
            // setValue emits valueChanged again with the rounded value, and that nested call sends
            // the event; returning here keeps the unrounded value from being sent.
            m_volume->setValue(snapped);
            return;
        }
        if (!m_syncing)
            m_send(ChangeRingtoneVolumeLevelEvent { double(snapped) });
    });
    // The preview waits for the handle to be let go, so a drag sends many volume events but asks
    // for one playback. Keyboard steps change the volume without a preview.
    connect(m_volume, &QSlider::sliderReleased, this, [this] { m_send(PlayRingtoneEvent {}); });

    column->addWidget(fieldLabel("Ringtone file", this));
    auto *fileRow = new QHBoxLayout;
    auto *choose = new SettingsButton(
        [this] { chooseFile(); }, translate(QStringLiteral("Choose file")) + QStringLiteral(" ..."));
    choose->setObjectName(QStringLiteral("chooseRingtone"));
    retranslateOnLanguageChange(
        choose, [choose] { choose->setText(translate(QStringLiteral("Choose file")) + QStringLiteral(" ...")); });
    m_choose = choose;
    fileRow->addWidget(choose);
    m_name = new QLabel;
    m_name->setObjectName(QStringLiteral("ringtoneFileName"));
    // A long file name must not widen the page either; the label takes the width left over in the
    // row.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fileRow->addWidget(m_name, 1);
    auto *reset = new QToolButton;
    reset->setObjectName(QStringLiteral("useDefaultRingtone"));
    reset->setAutoRaise(true);
    reset->setIcon(
        SvgPicture::icon(AppIcons::kitIconPath(QStringLiteral("close")), QSize(20, 20), QColor(AppColors::grey)));
    reset->setToolTip(translate(QStringLiteral("the default ringtone will be used")));
    retranslateOnLanguageChange(
        reset, [reset] { reset->setToolTip(translate(QStringLiteral("the default ringtone will be used"))); });
    // Only sends the event; the name and this button change when the resulting state is rendered.
    connect(reset, &QToolButton::clicked, this, [this] { m_send(UseDefaultRingtoneEvent {}); });
    m_reset = reset;
    fileRow->addWidget(reset);
    column->addLayout(fileRow);
    column->addWidget(settingsDivider());

    // Call beeps.
    column->addWidget(new SettingsHeadingWidget("Call sound notifications"));
    m_callSound = new SettingsCheckboxWidget("Play a sound when the client answers or ends the call",
        [this](bool on) { m_send(ChangeCallSoundNotificationEvent { on }); });
    m_callSound->setObjectName(QStringLiteral("callSoundNotification"));
    column->addWidget(m_callSound);
    column->addWidget(settingsDivider());

    // Messenger notifications.
    column->addWidget(new SettingsHeadingWidget("Notifications settings"));
    column->addWidget(fieldLabel("Messengers", this));
    m_push = new SettingsCheckboxWidget(
        "Enable push notification", [this](bool on) { m_send(ChangeMessengerPushNotificationEvent { on }); });
    m_push->setObjectName(QStringLiteral("messengerPushNotification"));
    column->addWidget(m_push);
    column->addStretch(1);

    // Texts that render sets itself, such as the "Unknown" entry, have no translation hook of
    // their own, so the last state is drawn again.
    retranslateOnLanguageChange(this, [this] { render(m_state); });
    render(m_state);
}

void NotificationsAndSoundsSettingsViewWidget::chooseFile()
{
    // The picker may run a nested event loop, in which this widget can be deleted; QPointer then
    // turns null, and no member may be touched.
    QPointer<NotificationsAndSoundsSettingsViewWidget> self(this);
    std::optional<PickedRingtoneFile> picked = m_picker ? m_picker(this) : std::nullopt;
    // The page may be gone when the dialog closes.
    if (!self)
        return;
    // The event is sent after a cancelled choice or without a picker too, then with an empty file.
    m_send(UploadRingtoneEvent { std::move(picked) });
}

// Rebuilds the box from scratch. A missing list and an empty one look the same: a single disabled
// "Unknown" entry.
void NotificationsAndSoundsSettingsViewWidget::fillDevices(
    QComboBox *box, const std::optional<QList<AudioDevice>> &list, const std::optional<AudioDevice> &selected)
{
    box->clear();
    if (!list || list->isEmpty()) {
        box->addItem(translate(QStringLiteral("Unknown")));
        box->setCurrentIndex(0);
        box->setEnabled(false);
        return;
    }
    // Undoes the disabling left by an earlier fill that had no devices.
    box->setEnabled(true);
    // Stays -1 when nothing is selected or the selected device is not in the list. If several
    // entries equal the selection, the last one wins.
    int chosen = -1;
    for (int i = 0; i < list->size(); ++i) {
        box->addItem(list->at(i).label);
        if (selected && list->at(i) == *selected)
            chosen = i;
    }
    // Needed even for -1: adding the first item to an empty combo box makes it current, so without
    // this call the first device would look selected.
    box->setCurrentIndex(chosen);
}

// Redraws everything from the state and the core link, so it can be called repeatedly. The state
// is stored first because resizing and language changes draw from m_state later.
void NotificationsAndSoundsSettingsViewWidget::render(const NotificationsAndSoundsSettingsState &state)
{
    m_state = state;
    // setValue below emits valueChanged before it returns; without this flag, drawing a state
    // would send a volume event back to the bloc.
    m_syncing = true;
    const SettingsAudioDevices devices = m_core.currentAudioDevices();
    fillDevices(m_inputs, devices.inputs, devices.selectedInput);
    fillDevices(m_outputs, devices.outputs, devices.selectedOutput);
    // A stored volume between two steps moves only the slider: 73 is drawn as 70 while the label
    // still reads "73.0", and no event is sent.
    m_volume->setValue(qRound(state.ringtoneVolumeLevel));
    m_volumeValue->setText(QString::number(state.ringtoneVolumeLevel, 'f', 1));
    // The cut depends on the width of the whole window, not of this widget; window() is the widget
    // itself while it has no parent.
    const int width = window() ? window()->width() : this->width();
    m_name->setText(notificationsRingtoneNameText(state.ringtoneFileName, width));
    m_name->setToolTip(state.ringtoneFileName);
    m_reset->setVisible(notificationsShowsRingtoneReset(state.ringtoneFileName));
    m_callSound->setChecked(state.isCallSoundNotificationEnabled);
    m_push->setChecked(state.isMessengerPushNotificationEnabled);
    m_syncing = false;
    if (!state.errorMessage.isEmpty()) {
        // Kept until the next error; a state without one leaves the old text in place.
        m_lastAlert = state.errorMessage;
        SnackBarAlert::show(this, state.errorMessage);
    }
}

// Only the name depends on the width, so it alone is cut again, always from the full name in
// m_state and not from the shortened label.
void NotificationsAndSoundsSettingsViewWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int width = window() ? window()->width() : this->width();
    m_name->setText(notificationsRingtoneNameText(m_state.ringtoneFileName, width));
}

// The link is copied, not moved, into both the bloc and the content, as each keeps its own. The
// sink holds a bare bloc pointer, so no event may be sent once the bloc has been destroyed.
NotificationsAndSoundsSettingsView::NotificationsAndSoundsSettingsView(SettingsRepository &repository,
    SettingsCoreLink core, std::function<void()> onReturn, RingtoneFilePicker picker, QWidget *parent)
    : QWidget(parent)
    , m_bloc(createBloc<NotificationsAndSoundsSettingsBloc>(repository, core))
{
    setObjectName(QString::fromLatin1(routeName));
    NotificationsAndSoundsSettingsBloc *bloc = m_bloc.get();
    m_content = new NotificationsAndSoundsSettingsViewWidget(
        [bloc](const NotificationsAndSoundsSettingsEvent &event) { bloc->add(event); }, core, std::move(picker));
    // Replaces the default state drawn by the content's constructor with the bloc's current one
    // before changes are subscribed to.
    m_content->render(bloc->state());
    m_page = new SettingsPage(QStringLiteral("Notifications and sounds"), { m_content }, std::move(onReturn), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    bloc->subscribe(this, [this](const NotificationsAndSoundsSettingsState &state) { m_content->render(state); });
}

NotificationsAndSoundsSettingsView::~NotificationsAndSoundsSettingsView()
{
    // The destructor body runs before QWidget deletes its children, so the content still exists
    // while the bloc is handed over for closing.
    closeAndDestroy(std::move(m_bloc));
}

} // namespace telvana
