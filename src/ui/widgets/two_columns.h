#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>
#include <utility>
#include <vector>

namespace telvana
{

// Two top-aligned columns of equal width, 10 apart, of coloured cells: each
// cell shows the translated key above its value. Entries keep their order.
class TwoColumns : public QWidget
{
    Q_OBJECT
public:
    using Entries = std::vector<std::pair<QString, QVariant>>;

    TwoColumns(const Entries &left, const Entries &right, QWidget *parent = nullptr);

    // The text a value is shown as (numbers in decimal).
    static QString valueText(const QVariant &value);

private:
    QWidget *column(const Entries &entries);
};

} // namespace telvana
