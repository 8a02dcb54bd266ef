#pragma once

#include "bloc/contact_book/contact_book_state.h"
#include "bloc/contact_book/contact_book_view_args.h"

#include <QWidget>
#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace telvana
{

class ContactBookSearchWidget;
class ContactRowWidget;
class EmptyPage;
class TileActionButton;

// The search field of the departments tab (full width).
class DepartmentsFilters : public QWidget
{
    Q_OBJECT
public:
    DepartmentsFilters(const ContactBookViewArgs &args, ContactBookEventSink send, QWidget *parent = nullptr);
    ContactBookSearchWidget *search() const { return m_search; }

private:
    ContactBookSearchWidget *m_search;
};

// The departments, one row each: initials on orange, the name, the account's
// host, and the mode's button with the department's extension number.
class DepartmentsList : public QWidget
{
    Q_OBJECT
public:
    DepartmentsList(const ContactBookViewArgs &args, CallActions *calls, QWidget *parent = nullptr);
    void render(const ContactBookLoadedState &state, const QList<Department> &departments);

    int rowCount() const { return int(m_rows.size()); }
    ContactRowWidget *row(int index) const { return m_rows.value(index); }
    TileActionButton *actionButton(int index) const;

private:
    ContactBookViewArgs m_args;
    CallActions *m_calls;
    QVBoxLayout *m_layout;
    QList<ContactRowWidget *> m_rows;
    std::optional<QList<Department>> m_shown;
    QString m_host;
};

// The departments tab.
class DepartmentsView : public QWidget
{
    Q_OBJECT
public:
    DepartmentsView(
        const ContactBookViewArgs &args, ContactBookEventSink send, CallActions *calls, QWidget *parent = nullptr);
    void render(const ContactBookLoadedState &state);

    bool showsEmptyPage() const;
    DepartmentsFilters *filters() const { return m_filters; }
    DepartmentsList *list() const { return m_list; }

private:
    QStackedLayout *m_stack;
    EmptyPage *m_empty;
    QWidget *m_content;
    DepartmentsFilters *m_filters;
    DepartmentsList *m_list;
};

} // namespace telvana
