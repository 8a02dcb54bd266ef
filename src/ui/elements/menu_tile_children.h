#pragma once

#include <QList>
#include <QWidget>

namespace telvana
{

// The action strip of an expanded row: the items spread evenly in one row,
// aligned at the top, no wider than 450 px.
class MenuTileChildren : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 450;
    explicit MenuTileChildren(const QList<QWidget *> &items, QWidget *parent = nullptr);
    QList<QWidget *> items() const { return m_items; }

private:
    QList<QWidget *> m_items;
};

} // namespace telvana
