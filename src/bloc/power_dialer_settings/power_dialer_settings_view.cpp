/*
 * Draws the power-dialer page and turns what the user does on it into events. Both constructors
 * build the same widgets and differ in where events go: to a bloc the page owns, or to a function
 * the caller supplies. State flows one way, through render(), which raises m_rendering so that its
 * own changes to the widgets are not sent back as events. The widgets must be built before the
 * first render, since render() uses them unchecked.
 */
#include "bloc/power_dialer_settings/power_dialer_settings_view.h"

#include "bloc/power_dialer_settings/power_dialer_settings_bloc.h"
#include "services/localization.h"
#include "ui/context.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/text_style.h"
#include "ui/retranslate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace telvana
{

namespace
{
constexpr int kPadding = 16;
constexpr int kLabelGap = 4;
constexpr int kSectionGap = 16;
constexpr double kSettingsTitleSize = 18;
constexpr double kLabelSize = 14;
} // namespace

PowerDialerSettingsView::PowerDialerSettingsView(SettingsRepository &settings, QWidget *parent)
    : QWidget(parent)
    , m_bloc(createBloc<PowerDialerSettingsBloc>(settings))
{
    // The sink holds the bare bloc pointer, while m_bloc keeps the ownership.
    m_send = [bloc = m_bloc.get()](const PowerDialerSettingsEvent &event) { bloc->add(event); };
    build();
    // Draws the current state once here; later states arrive through the subscription.
    render(m_bloc->state());
    m_bloc->subscribe(this, [this](const PowerDialerSettingsState &state) { render(state); });
}

PowerDialerSettingsView::PowerDialerSettingsView(EventSink send, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
{
    build();
    render(PowerDialerSettingsState {});
}

// m_bloc is null when the page was built on a caller's sink, and then there is nothing to close.
PowerDialerSettingsView::~PowerDialerSettingsView()
{
    if (m_bloc)
        closeAndDestroy(std::move(m_bloc));
}

void PowerDialerSettingsView::setTitleShown(bool shown)
{
    m_title->setVisible(shown);
}

void PowerDialerSettingsView::build()
{
    setObjectName(QStringLiteral("PowerDialerSettingsView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kLabelGap);

    const TextStyle labelStyle { AppColors::black85(), kLabelSize, 400, 0.15 };
    m_title = new QLabel(this);
    TextStyle { AppColors::black85(), kSettingsTitleSize, 500, 0 }.applyTo(m_title);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    column->addSpacing(kSectionGap);

    // Takes the member pointers by reference, so one call creates a label and its list and stores
    // both in the fields passed in.
    auto addList = [&](QLabel *&label, QComboBox *&list, const QStringList &choices) {
        label = new QLabel(this);
        labelStyle.applyTo(label);
        label->setWordWrap(true);
        list = new QComboBox(this);
        list->addItems(choices);
        labelStyle.applyTo(list);
        column->addWidget(label);
        column->addWidget(list);
        column->addSpacing(kSectionGap);
    };
    addList(m_timeoutLabel, m_timeout, powerDialerTimeoutChoices());
    addList(m_durationLabel, m_duration, powerDialerDialingDurationChoices());

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // A plain frame line is painted in the WindowText colour, so the palette sets the divider's
    // tint.
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::WindowText, AppColors::black12());
    divider->setPalette(dividerPalette);
    column->addWidget(divider);

    // The box and its text side by side, so that a long translation wraps.
    auto *rejectRow = new QHBoxLayout;
    rejectRow->setContentsMargins(0, 0, 0, 0);
    m_reject = new QCheckBox(this);
    m_rejectLabel = new QLabel(this);
    labelStyle.applyTo(m_rejectLabel);
    m_rejectLabel->setWordWrap(true);
    // The label is a separate widget and does not pass clicks to the box by itself; eventFilter()
    // does that.
    m_rejectLabel->installEventFilter(this);
    rejectRow->addWidget(m_reject, 0, Qt::AlignTop);
    rejectRow->addWidget(m_rejectLabel, 1);
    column->addLayout(rejectRow);
    column->addStretch();

    connect(m_timeout, &QComboBox::textActivated, this, [this](const QString &value) {
        if (!m_rendering && m_send)
            m_send(PowerDialerSettingsUpdateTimeoutBetweenCallsEvent { value });
    });
    connect(m_duration, &QComboBox::textActivated, this, [this](const QString &value) {
        if (!m_rendering && m_send)
            m_send(PowerDialerSettingsUpdateDialingDurationEvent { value });
    });
    // Unlike textActivated, which reports only a user's choice, toggled also fires when code
    // changes the box, so the m_rendering test matters most here.
    connect(m_reject, &QCheckBox::toggled, this, [this](bool checked) {
        if (!m_rendering && m_send)
            m_send(PowerDialerSettingsUpdateIsPriorityEvent { checked });
    });

    retranslateOnLanguageChange(this, [this] {
        m_title->setText(translate("Power Dialer settings"));
        m_timeoutLabel->setText(translate("Timeout between calls in seconds"));
        m_durationLabel->setText(translate("Dialing duration in seconds"));
        m_rejectLabel->setText(translate("Reject incoming calls while active Power Dialer"));
    });
}

// A mouse release on the label clicks the box, so it takes the same toggled path as a click on the
// box itself. Returning true keeps the release from the label.
bool PowerDialerSettingsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_rejectLabel && event->type() == QEvent::MouseButtonRelease) {
        m_reject->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PowerDialerSettingsView::render(const PowerDialerSettingsState &state)
{
    // If the box is off and the state says true, setChecked() emits toggled(true) at once; the
    // raised flag stops that from going out as a new event.
    m_rendering = true;
    m_timeout->setCurrentText(state.timeoutBetweenCalls);
    m_duration->setCurrentText(state.dialingDuration);
    m_reject->setChecked(state.isPriority);
    m_rendering = false;
}

} // namespace telvana
