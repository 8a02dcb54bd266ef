/*
 * Spreads the given widgets over one row with equal stretches before, between and after them; the
 * layout makes this widget their parent and so their owner.
 */
#include "ui/elements/menu_tile_children.h"

#include <QHBoxLayout>

namespace telvana
{

MenuTileChildren::MenuTileChildren(const QList<QWidget *> &items, QWidget *parent)
    : QWidget(parent)
    , m_items(items)
{
    setMaximumWidth(kMaxWidth);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (QWidget *item : items) {
        row->addStretch(1);
        row->addWidget(item, 0, Qt::AlignTop);
    }
    row->addStretch(1);
}

} // namespace telvana
