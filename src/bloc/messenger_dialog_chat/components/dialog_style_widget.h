#pragma once

// Small drawing helpers shared by the dialog's header, media pop-up and
// templates sheet.

#include "ui/painting/svg_picture.h"

#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <optional>

namespace telvana::dialog_style
{

// The font at a point size and weight.
inline QFont sized(QFont font, double pointSize, int weight = QFont::Normal)
{
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Text and button text of the widget in one colour.
inline void colour(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

// An icon from an SVG asset, square, tinted when a colour is given.
inline QIcon tintedIcon(const QString &asset, int size, std::optional<QColor> color)
{
    return SvgPicture::icon(asset, QSize(size, size), color, SvgPicture::Fit::Contain, 2.0);
}

} // namespace telvana::dialog_style
