/*
 * Builds a capsule whose font, height and corner radius all derive from one display-dependent
 * size, recomputed together in the callback given to followDisplaySize. The action is fixed at
 * construction: it decides whether the button is enabled and is what a click runs.
 */
#include "ui/buttons/capsule_button.h"

#include "ui/context.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/display_metrics.h"
#include "ui/painting/styles.h"

namespace telvana
{

CapsuleButton::CapsuleButton(std::function<void()> onPressed, const QString &text, QWidget *parent)
    : TextButton(text, parent)
    , m_onPressed(std::move(onPressed))
{
    followDisplaySize(this, [this] {
        // For a large font size of 20 this gives 22, hence a height of 22 + 24 = 46 and a radius
        // of 23. The radius must stay half the height, or the ends are no longer semicircles.
        const double size = 1.1 * BuildContextExtension::largeFontSize(styles::displayWidth());
        QFont f(QStringLiteral("Roboto"));
        f.setPixelSize(qMax(1, qRound(size)));
        f.setWeight(QFont::Light);
        setFont(f);
        const int height = qRound(size) + 24;
        setFixedHeight(height);
        // The style sheet has to be rebuilt with each new height because the radius is written
        // into it as a number. name() without a format writes the colours without alpha, so the
        // fill is opaque.
        setStyleSheet(
            QStringLiteral("QPushButton { color: white; background-color: %1; border: none; border-radius: %2px;"
                           " padding: 0px 24px; } QPushButton:pressed { background-color: %3; }"
                           " QPushButton:disabled { color: rgba(0,0,0,97); background-color: rgba(0,0,0,31); }")
                .arg(QColor::fromRgba(AppColors::primary).name())
                .arg(height / 2)
                .arg(QColor::fromRgba(AppColors::primary).darker(115).name()));
    });
    setCursor(Qt::PointingHandCursor);
    setEnabled(bool(m_onPressed));
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

} // namespace telvana
