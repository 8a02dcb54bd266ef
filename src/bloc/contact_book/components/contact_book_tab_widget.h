#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QStackedLayout;
class QVBoxLayout;

namespace telvana
{

class ContactRowWidget;
class EmptyPage;
class TileActionButton;

// A tab of the contact book: its empty page, or its content (the filters
// above the list, in a column the tab fills).
class ContactBookTabWidget : public QWidget
{
    Q_OBJECT
public:
    bool showsEmptyPage() const;

protected:
    ContactBookTabWidget(const QString &emptyText, QWidget *parent);
    QWidget *content() const { return m_content; }
    QVBoxLayout *column() const { return m_column; }
    void showEmptyPage();
    void showContent();

private:
    QStackedLayout *m_stack;
    EmptyPage *m_empty;
    QWidget *m_content;
    QVBoxLayout *m_column;
};

// The rows of a contact book list, a separator between two rows.
class ContactRowsWidget : public QWidget
{
    Q_OBJECT
public:
    int rowCount() const { return int(m_rows.size()); }
    ContactRowWidget *row(int index) const { return m_rows.value(index); }
    // The mode's button at the end of a row.
    TileActionButton *actionButton(int index) const;

protected:
    explicit ContactRowsWidget(QWidget *parent);
    QVBoxLayout *rowsLayout() const { return m_layout; }
    // Removes every row and whatever else the layout holds.
    void clearRows();
    void appendRow(ContactRowWidget *row);
    const QList<ContactRowWidget *> &rows() const { return m_rows; }

private:
    QVBoxLayout *m_layout;
    QList<ContactRowWidget *> m_rows;
};

} // namespace telvana
