#pragma once

#include <QScrollArea>
#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace telvana
{

// A scrolling list in which at most one row is open. Rows are built lazily
// (as the list is scrolled towards them) by the item builder, which receives
// the list, the index, whether that row is open and the row's expansion
// action. Calling the action of row i opens it and closes the row open
// before; calling it for the open row closes it.
class SliverExpandableList : public QScrollArea
{
    Q_OBJECT
public:
    using ItemBuilder
        = std::function<QWidget *(QWidget *context, int index, bool isOpen, std::function<void()> toggle)>;

    SliverExpandableList(int itemCount, ItemBuilder itemBuilder, QWidget *parent = nullptr);

    std::optional<int> openIndex() const { return m_open; }
    int builtCount() const { return int(m_rows.size()); }
    QWidget *row(int index) const;
    // The expansion action of a row.
    void toggle(int index);

Q_SIGNALS:
    void openIndexChanged(std::optional<int> index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMore();
    void refreshRow(int index);

    int m_count;
    ItemBuilder m_builder;
    std::optional<int> m_open;
    std::vector<QWidget *> m_rows;
    QWidget *m_content;
    QVBoxLayout *m_layout;
};

} // namespace telvana
