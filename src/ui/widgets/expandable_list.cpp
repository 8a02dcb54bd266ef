/*
 * Builds rows in batches and keeps the index of the one open row. Scrolling and resizing call
 * buildMore, which appends the builder's results; a row's action calls toggle, which changes
 * m_open first and then refreshes the affected rows. The position in m_rows is the row index, so
 * null results are stored too.
 */
#include "ui/widgets/expandable_list.h"

#include "ui/widgets/expandable_tile.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace telvana
{

namespace
{
constexpr int kBatch = 20;
}

SliverExpandableList::SliverExpandableList(int itemCount, ItemBuilder itemBuilder, QWidget *parent)
    : QScrollArea(parent)
    , m_count(qMax(0, itemCount))
    , m_builder(std::move(itemBuilder))
    , m_content(new QWidget(this))
    , m_layout(new QVBoxLayout(m_content))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
    setWidget(m_content);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // One view height before the end: with a maximum of 1000 and a view of 300, building
        // starts at 700.
        if (value >= verticalScrollBar()->maximum() - viewport()->height())
            buildMore();
    });
    buildMore();
}

QWidget *SliverExpandableList::row(int index) const
{
    return index >= 0 && index < int(m_rows.size()) ? m_rows[size_t(index)] : nullptr;
}

void SliverExpandableList::buildMore()
{
    // For 45 items the targets are 20, 40 and 45; after that the loop has nothing to do.
    const int target = qMin(m_count, int(m_rows.size()) + kBatch);
    while (int(m_rows.size()) < target) {
        const int index = int(m_rows.size());
        QWidget *row = m_builder(this, index, m_open == index, [this, index] { toggle(index); });
        m_rows.push_back(row);
        if (row)
            m_layout->insertWidget(index, row);
    }
}

void SliverExpandableList::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Fill the visible area.
    while (int(m_rows.size()) < m_count && m_content->sizeHint().height() < viewport()->height() * 2)
        buildMore();
}

void SliverExpandableList::toggle(int index)
{
    if (index < 0 || index >= m_count)
        return;
    // With row 2 open, toggle(5) refreshes 2 as closed and then 5 as open, while toggle(2)
    // refreshes 2 alone.
    const std::optional<int> previous = m_open;
    if (m_open == index)
        m_open.reset();
    else
        m_open = index;
    if (previous)
        refreshRow(*previous);
    if (m_open)
        refreshRow(*m_open);
    Q_EMIT openIndexChanged(m_open);
}

void SliverExpandableList::refreshRow(int index)
{
    QWidget *old = row(index);
    // A row not built yet needs no refresh, because buildMore compares its index with m_open.
    if (!old)
        return;
    const bool open = m_open == index;
    // An expandable tile animates to its new state; any other row is built anew.
    if (auto *tile = qobject_cast<SliverExpandableTile *>(old)) {
        tile->setExpanded(open);
        return;
    }
    QWidget *fresh = m_builder(this, index, open, [this, index] { toggle(index); });
    m_rows[size_t(index)] = fresh;
    if (fresh)
        delete m_layout->replaceWidget(old, fresh); // the old row's layout item is ours to free
    old->hide();
    // Deleted later because the old row's own click handler may still be running.
    old->deleteLater();
}

} // namespace telvana
