#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace telvana
{

// Paints the widget's whole background in one colour. A QRgb keeps its alpha.
void fillBackground(QWidget *widget, const QColor &colour);
void fillBackground(QWidget *widget, QRgb colour);
void fillBackground(QWidget *widget, Qt::GlobalColor colour);

// A label of one colour at `pixelSize` (at least 9 pixels), named `name` when one is given.
QLabel *colouredLabel(
    const QString &text, double pixelSize, const QColor &colour, QWidget *parent, const QString &name = {});

} // namespace telvana
