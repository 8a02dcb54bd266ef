/*
 * Builds a raised button that drops clicks arriving too soon after an accepted one. A click goes
 * to press(), which asks isBlocked(), records the time and then runs the action. The button is not
 * disabled meanwhile, so its look does not change.
 */
#include "ui/buttons/delay_button.h"

#include "ui/buttons/button_look.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/display_metrics.h"
#include "ui/painting/styles.h"

namespace telvana
{

namespace
{
// A steady clock never runs backwards, so changing the system time cannot lengthen or shorten the
// block. Only differences between its values have a meaning.
std::chrono::milliseconds steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}
} // namespace

DelayButton::DelayButton(const QString &text, std::function<void()> onPressed, double fontSize, QWidget *parent)
    : TextButton(text, parent)
    , m_onPressed(std::move(onPressed))
    , m_clock(steadyNow)
{
    setFont(ButtonLook::labelFont(fontSize, 400));
    followDisplaySize(this, [this] {
        setStyleSheet(ButtonLook::styleSheet(Qt::white, QColor::fromRgba(AppColors::primary), QColor(0, 0, 0, 97),
            QColor(0, 0, 0, 31), 24, qRound(styles::getCrmBtnPadding())));
        updateGeometry();
    });
    ButtonLook::addElevation(this);
    setCursor(Qt::PointingHandCursor);
    setEnabled(bool(m_onPressed));
    setPreferredWidth(160);
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, &DelayButton::press);
}

bool DelayButton::isBlocked() const
{
    // The flag covers the time before the first press, when the stored time is not yet a real one;
    // it stays set afterwards and the time alone decides. After a press at 1000 ms, 1699 is
    // blocked (699 < 700) and 1700 is free.
    return m_blocked && m_clock() - m_blockedSince < kBlockTime;
}

void DelayButton::press()
{
    if (isBlocked())
        return;
    // Flag and time are set before the action runs, so a press that arrives while the action is
    // still running, say from a nested event loop, is measured against this one. The block counts
    // from the start of the action, not its end.
    m_blocked = true;
    m_blockedSince = m_clock();
    if (m_onPressed)
        m_onPressed();
}

} // namespace telvana
