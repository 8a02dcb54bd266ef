#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace telvana
{

// A text look of the kit: colour, size in logical pixels, weight (100..900),
// letter spacing in pixels and family. `font()` gives the matching QFont.
struct TextStyle {
    QColor color = QColor(0, 0, 0, 217);
    double size = 14;
    int weight = 400;
    double letterSpacing = 0;
    QString family = QStringLiteral("Roboto");

    QFont font() const
    {
        QFont f(family);
        f.setPixelSize(qMax(1, qRound(size)));
        f.setWeight(static_cast<QFont::Weight>(weight));
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
        return f;
    }

    // Sets the widget's font and its text colours to this style.
    void applyTo(QWidget *widget) const
    {
        widget->setFont(font());
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Text, color);
        palette.setColor(QPalette::ButtonText, color);
        widget->setPalette(palette);
    }

    bool operator==(const TextStyle &) const = default;
};

} // namespace telvana
