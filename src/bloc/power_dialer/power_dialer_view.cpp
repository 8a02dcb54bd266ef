/*
 * Turns the dialer's state into a strip of texts and buttons, and button presses into events. Each
 * state goes through render(), which takes the texts and visible buttons from
 * powerDialerPanelLook() and then asks powerDialerOpensCallScreen() whether to open the call
 * screen. That decision compares the new state with the one rendered before it, so states have to
 * arrive in order. A press changes nothing in the strip itself: it leaves through the event sink,
 * and the strip follows when a new state is rendered.
 */
#include "bloc/power_dialer/power_dialer_view.h"

#include "bloc/power_dialer/power_dialer_bloc.h"
#include "services/helpers/transformer_helper.h"
#include "services/localization.h"
#include "ui/buttons/power_dialer_buttons.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/svg_picture.h"
#include "ui/painting/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

// The strip's geometry.
constexpr double kIconWidth = 16;
constexpr int kIconGap = 4;
constexpr int kSidePadding = 16;
constexpr int kButtonGap = 8;
constexpr double kTitleSize = 14;
constexpr double kCountdownSize = 12;
constexpr double kLetterSpacing = 0.15;
constexpr double kBackgroundOpacity = 0.18;

QColor textColor(bool inCallScreen)
{
    return inCallScreen ? QColor::fromRgba(AppColors::white) : AppColors::black85();
}

} // namespace

PowerDialerPanelLook powerDialerPanelLook(const PowerDialerState &state)
{
    // The default look is hidden and without buttons, so each branch sets only what it shows.
    PowerDialerPanelLook look;
    if (std::holds_alternative<PowerDialerLoadingState>(state)) {
        look.visible = true;
        look.title = translate("Power Dialer - waiting...");
        return look;
    }
    if (std::holds_alternative<PowerDialerErrorState>(state)) {
        look.visible = true;
        look.title = translate("Power Dialer");
        look.subtitle = translate("Unknown error");
        look.start = true;
        return look;
    }
    // The two other alternatives have returned above, so std::get cannot throw here; a new
    // alternative in the variant needs its own branch before this line.
    const auto &s = std::get<PowerDialerLoadedState>(state);
    // Either flag missing hides the whole strip, even while isStarted is set.
    if (!s.hasAccessToPowerDialer || !s.campaignsHasNumbersForPowerDialer)
        return look;
    look.visible = true;
    look.title = s.isPaused ? translate("Power Dialer - paused") : QStringLiteral("Power Dialer");
    if (s.isStarted && s.isTimer)
        look.subtitle = translate("Next call in: ") + TransformerHelper::getTimeFormatFromSeconds(s.timeToCall);
    // Started with a countdown of 45 seconds shows next and pause; started without a countdown
    // shows pause alone; paused shows start alone, which then resumes the dialing.
    look.start = !s.isStarted || s.isPaused;
    look.next = s.isStarted && !s.isPaused && s.isTimer;
    look.pause = s.isStarted && !s.isPaused;
    return look;
}

bool powerDialerOpensCallScreen(
    bool canGoBack, const std::optional<PowerDialerState> &previous, const PowerDialerState &current)
{
    // State equality leaves out the row, so a new row with the same flags opens nothing. A
    // countdown going from 1 to 0 while started does, and so does a loading state followed by a
    // started one at 0.
    if (canGoBack || !previous || *previous == current)
        return false;
    const auto *s = std::get_if<PowerDialerLoadedState>(&current);
    return s && s->isStarted && s->timeToCall == 0;
}

QString powerDialerNoticeText(PowerDialerNotice notice)
{
    // Without a default branch, a compiler that checks enum switches can point out a notice that
    // has no text yet.
    switch (notice) {
    case PowerDialerNotice::tooManyCalls:
        return translate("Five calls are already in progress: end one of them to start the power dialer");
    }
    return {};
}

PowerDialerView::PowerDialerView(EventSink send, PowerDialerVoip *voip, bool isInCallScreen, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
    , m_voip(voip)
    , m_inCallScreen(isInCallScreen)
{
    // The widgets must exist before render(), which writes to them unchecked. The default state
    // has no access flag, so the strip stays hidden until a real state comes.
    build();
    render(PowerDialerLoadedState {});
    // The placeholder is no state the panel has seen: the first real state
    // never opens the call screen (a panel built while a call is dialled).
    m_current.reset();
    m_lastShown.reset();
}

PowerDialerView::PowerDialerView(PowerDialerBloc &bloc, bool isInCallScreen, QWidget *parent)
    : PowerDialerView([&bloc](const PowerDialerEvent &event) { bloc.add(event); }, bloc.voip(), isInCallScreen, parent)
{
    // This render fills m_current, which gives the first later change a previous state to be
    // compared with. The engine pointer was read from the bloc just once, above, so setVoip() has
    // to come before the panel is built.
    render(bloc.state());
    bloc.subscribe(this, [this](const PowerDialerState &state) { render(state); });
    bloc.subscribePresentation(this, [this](const PowerDialerPresentationEvent &event) { showNotice(event.notice); });
}

void PowerDialerView::build()
{
    setObjectName(QStringLiteral("PowerDialerView"));
    setFixedHeight(height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    row->setSpacing(kButtonGap);

    const QColor color = textColor(m_inCallScreen);
    m_icon = new SvgPicture(
        QStringLiteral("assets/images/powerDialer.svg"), kIconWidth, color, SvgPicture::Fit::Contain, kIconWidth, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    // 4 - 8 = -4 is added against the row's own gap of 8, to leave 4 between icon and texts.
    row->addSpacing(kIconGap - kButtonGap);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("powerDialerTitle"));
    TextStyle { color, kTitleSize, 500, kLetterSpacing }.applyTo(m_title);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("powerDialerCountdown"));
    TextStyle { color, kCountdownSize, 400, kLetterSpacing }.applyTo(m_subtitle);
    // The stretches above and below keep the texts centred, also when the second line is hidden
    // and the title stands alone.
    texts->addStretch();
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addStretch();
    row->addLayout(texts, 1);

    // The buttons' callbacks copy this lambda, as the local one is gone when build() returns. The
    // captured `this` stays valid for them because the buttons are children of the strip.
    auto send = [this](PowerDialerEvent event) {
        if (m_send)
            m_send(event);
    };
    m_start = new PowerDialerPlay([this, send] { send(PowerDialerStartEvent { m_voip }); }, this);
    m_next = new PowerDialerNext([this, send] { send(PowerDialerStartEvent { m_voip }); }, this);
    m_pause = new PowerDialerPause([send] { send(PowerDialerSetPauseEvent {}); }, this);
    m_start->setObjectName(QStringLiteral("powerDialerStart"));
    m_next->setObjectName(QStringLiteral("powerDialerNext"));
    m_pause->setObjectName(QStringLiteral("powerDialerPause"));
    row->addWidget(m_start, 0, Qt::AlignVCenter);
    row->addWidget(m_next, 0, Qt::AlignVCenter);
    row->addWidget(m_pause, 0, Qt::AlignVCenter);
}

void PowerDialerView::render(const PowerDialerState &state)
{
    // Shifted before any return below, so loading states count as the previous state too.
    m_lastShown = m_current;
    m_current = state;

    const PowerDialerPanelLook look = powerDialerPanelLook(state);
    setVisible(look.visible);
    m_title->setText(look.title);
    m_subtitle->setText(look.subtitle);
    m_subtitle->setVisible(!look.subtitle.isEmpty());
    m_start->setVisible(look.start);
    m_next->setVisible(look.next);
    m_pause->setVisible(look.pause);

    if (std::holds_alternative<PowerDialerLoadingState>(state) || m_inCallScreen)
        return;
    // An unset m_canGoBack counts as nothing lying above the main page; in that case only an unset
    // m_openCallScreen keeps the screen closed.
    const bool canGoBack = m_canGoBack ? m_canGoBack() : false;
    if (!powerDialerOpensCallScreen(canGoBack, m_lastShown, state))
        return;
    // The check above passes only for a loaded state, so std::get cannot throw. The number is
    // copied now, so a state rendered before the timer fires does not change it; without a row it
    // is empty.
    const auto &loaded = std::get<PowerDialerLoadedState>(state);
    const QString number = loaded.powerDialerData ? loaded.powerDialerData->phoneNumber : QString();
    // After the current frame, as the rebuild that saw the change is done.
    QTimer::singleShot(0, this, [this, number] {
        if (m_openCallScreen)
            m_openCallScreen(number);
    });
}

void PowerDialerView::showNotice(PowerDialerNotice notice)
{
    SnackBarAlert::show(this, powerDialerNoticeText(notice));
}

void PowerDialerView::paintEvent(QPaintEvent *)
{
    if (m_inCallScreen)
        return;
    QPainter painter(this);
    // An opacity of 0.18 gives 45.9, rounded to an alpha of 46.
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(kBackgroundOpacity * 255)));
}

} // namespace telvana
