/*
 * Supplies two bases for contact book tabs: one switches a stacked layout between an empty page
 * and a content column, the other keeps a column of rows together with the list used to look them
 * up by index. A new tab shows its content until the empty page is asked for.
 */
#include "bloc/contact_book/components/contact_book_tab_widget.h"

#include "bloc/contact_book/components/contact_row_widget.h"
#include "bloc/contact_book/components/row_buttons/tile_action_button_widget.h"
#include "ui/elements/list_separator.h"
#include "ui/widgets/empty_page.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace telvana
{

ContactBookTabWidget::ContactBookTabWidget(const QString &emptyText, QWidget *parent)
    : QWidget(parent)
{
    m_stack = new QStackedLayout(this);
    m_empty = new EmptyPage(emptyText, this);
    m_stack->addWidget(m_empty);
    m_content = new QWidget(this);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_stack->addWidget(m_content);
    m_stack->setCurrentWidget(m_content);
}

bool ContactBookTabWidget::showsEmptyPage() const
{
    return m_stack->currentWidget() == m_empty;
}

void ContactBookTabWidget::showEmptyPage()
{
    m_stack->setCurrentWidget(m_empty);
}

void ContactBookTabWidget::showContent()
{
    m_stack->setCurrentWidget(m_content);
}

ContactRowsWidget::ContactRowsWidget(QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
}

TileActionButton *ContactRowsWidget::actionButton(int index) const
{
    // An index outside the list yields null, and so does a trailing widget of another type.
    ContactRowWidget *row = m_rows.value(index);
    return row ? qobject_cast<TileActionButton *>(row->trailing()) : nullptr;
}

void ContactRowsWidget::clearRows()
{
    // takeAt only detaches an entry, so the widget and its item are both deleted here. The
    // constructor's stretch goes too and is not put back.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rows.clear();
}

void ContactRowsWidget::appendRow(ContactRowWidget *row)
{
    // After clearRows, three rows give row, separator, row, separator, row, so row 2 sits at
    // layout position 4.
    if (!m_rows.isEmpty())
        m_layout->addWidget(new ListSeparator(this));
    m_layout->addWidget(row);
    m_rows.append(row);
}

} // namespace telvana
