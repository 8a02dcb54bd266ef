#pragma once

#include "bloc/contact_book/components/contact_book_tab_widget.h"
#include "bloc/contact_book/contact_book_state.h"
#include "bloc/contact_book/contact_book_view_args.h"

#include <QWidget>
#include <optional>

namespace telvana
{

class ContactBookSearchWidget;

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
class DepartmentsList : public ContactRowsWidget
{
    Q_OBJECT
public:
    DepartmentsList(const ContactBookViewArgs &args, CallActions *calls, QWidget *parent = nullptr);
    void render(const ContactBookLoadedState &state, const QList<Department> &departments);

private:
    ContactBookViewArgs m_args;
    CallActions *m_calls;
    std::optional<QList<Department>> m_shown;
    QString m_host;
};

// The departments tab.
class DepartmentsView : public ContactBookTabWidget
{
    Q_OBJECT
public:
    DepartmentsView(
        const ContactBookViewArgs &args, ContactBookEventSink send, CallActions *calls, QWidget *parent = nullptr);
    void render(const ContactBookLoadedState &state);

    DepartmentsFilters *filters() const { return m_filters; }
    DepartmentsList *list() const { return m_list; }

private:
    DepartmentsFilters *m_filters;
    DepartmentsList *m_list;
};

} // namespace telvana
