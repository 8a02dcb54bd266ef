/*
 * Turns two lists of key and value pairs into two columns of coloured cells, both made by the same
 * column method. The key is used twice, for the cell's colour and, translated, for its upper
 * label, while the value passes through valueText. The cells are built once; later display changes
 * reach the label fonts through followDisplaySize.
 */
#include "ui/widgets/two_columns.h"

#include "services/localization.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/display_metrics.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace telvana
{

TwoColumns::TwoColumns(const Entries &left, const Entries &right, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(column(left), 1, Qt::AlignTop);
    layout->addWidget(column(right), 1, Qt::AlignTop);
}

QString TwoColumns::valueText(const QVariant &value)
{
    // Uses the fewest digits that still read back as the same double, so 2.0 becomes "2" and 0.1
    // stays "0.1".
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return value.toString();
}

QWidget *TwoColumns::column(const Entries &entries)
{
    auto *column = new QWidget(this);
    // Ignoring the width hint lets the equal stretch factors alone set the widths, so a long text
    // cannot widen its column.
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const auto &[key, value] : entries) {
        auto *cell = new QWidget(column);
        cell->setObjectName(QStringLiteral("cell"));
        cell->setAttribute(Qt::WA_StyledBackground);
        // The name selector keeps the background and corners off the labels inside the cell, and
        // HexArgb preserves the colour's alpha.
        cell->setStyleSheet(QStringLiteral("#cell { background-color: %1; border-radius: 5px; }")
                                .arg(styles::getVistrelColor(key).name(QColor::HexArgb)));
        auto *cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(8, 6, 8, 6);
        cellLayout->setSpacing(2);
        auto *keyLabel = new QLabel(translate(key), cell);
        // The label pointer is captured by value because the callback outlives this pass of the
        // loop.
        followDisplaySize(keyLabel, [keyLabel] {
            TextStyle { AppColors::black85(), styles::getFontSizeSmall(), 400, 0.44, QStringLiteral("Roboto") }.applyTo(
                keyLabel);
        });
        keyLabel->setWordWrap(true);
        auto *valueLabel = new QLabel(valueText(value), cell);
        followDisplaySize(valueLabel, [valueLabel] {
            TextStyle { AppColors::black85(), styles::getFontSizeLarge(), 600, 0.44, QStringLiteral("Roboto") }.applyTo(
                valueLabel);
        });
        valueLabel->setWordWrap(true);
        cellLayout->addWidget(keyLabel);
        cellLayout->addWidget(valueLabel);
        layout->addWidget(cell);
    }
    layout->addStretch(1);
    return column;
}

} // namespace telvana
