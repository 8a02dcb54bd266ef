/*
 * Supplies the shared look of the kit's text buttons as three independent helpers: a label font, a
 * style sheet built from colours and sizes, and a drop shadow. They keep no state, so a button
 * whose measures change has to build and set its style sheet again.
 */
#include "ui/buttons/button_look.h"

#include <QGraphicsDropShadowEffect>
#include <QPushButton>

namespace telvana::ButtonLook
{

QFont labelFont(double fontSize, int fontWeight)
{
    QFont font(QStringLiteral("Roboto"));
    // QFont accepts only pixel sizes above zero, hence the floor of 1; 15.6 becomes 16 and 0.2
    // becomes 1.
    font.setPixelSize(qMax(1, qRound(fontSize)));
    font.setWeight(static_cast<QFont::Weight>(fontWeight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.25);
    return font;
}

QString styleSheet(const QColor &text, const QColor &background, const QColor &disabledText,
    const QColor &disabledBackground, int radius, int horizontalPadding)
{
    // Each arg() call fills the lowest markers still open, so the order of the chain matters: the
    // four colours take %1 to %4, then the radius %5, the padding %6 and the pressed colour %7.
    // Darkening a fully transparent colour would leave it invisible, so that case gets a faint
    // black tint when pressed.
    return QStringLiteral("QPushButton { color: %1; background-color: %2; border: none; border-radius: %5px;"
                          " padding: 0px %6px; }"
                          " QPushButton:pressed { background-color: %7; }"
                          " QPushButton:disabled { color: %3; background-color: %4; }")
        .arg(text.name(QColor::HexArgb), background.name(QColor::HexArgb), disabledText.name(QColor::HexArgb),
            disabledBackground.name(QColor::HexArgb))
        .arg(radius)
        .arg(horizontalPadding)
        .arg(background.alpha() == 0 ? QStringLiteral("rgba(0,0,0,20)") : background.darker(110).name(QColor::HexArgb));
}

void addElevation(QPushButton *button)
{
    // The button takes ownership of the effect, and a second call replaces the first shadow
    // instead of adding to it.
    auto *shadow = new QGraphicsDropShadowEffect(button);
    shadow->setBlurRadius(3);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 60));
    button->setGraphicsEffect(shadow);
}

} // namespace telvana::ButtonLook
