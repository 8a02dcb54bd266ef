#pragma once

#include "bloc/contact_book/components/contact_book_tab_widget.h"
#include "bloc/contact_book/contact_book_state.h"
#include "bloc/contact_book/contact_book_view_args.h"

#include <QWidget>
#include <optional>

class QCheckBox;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace telvana
{

class ContactBookSearchWidget;

// The title of an employee row: the name cut to the row's length (nine
// characters fewer for the signed-in employee's own record).
QString employeeRowTitle(const Employee &employee, int ellipsisLength);
// Whether the online filter, a department or a search narrows the list.
bool employeesFilterActive(const ContactBookLoadedState &state);

// The department filter: a menu of every department and "No department",
// each with a check box that adds or removes the department from the filter
// while the menu stays open.
class EmployeesByDepartmentFilter : public QWidget
{
    Q_OBJECT
public:
    EmployeesByDepartmentFilter(
        ContactBookEventSink send, std::function<void()> setSheetState, QWidget *parent = nullptr);
    void render(const ContactBookLoadedState &state);

    QToolButton *button() const { return m_button; }
    // Builds the menu as it is when opened (tests read its check boxes).
    QMenu *menu();
    // The check box of a department id in the open menu.
    QCheckBox *checkBoxOf(const QString &departmentId) const;

private:
    void fillMenu();

    ContactBookEventSink m_send;
    std::function<void()> m_setSheetState;
    std::optional<ContactBookLoadedState> m_state;
    QToolButton *m_button;
    QMenu *m_menu;
};

// The search field, the "Online" check box and the department filter.
class EmployeesFilters : public QWidget
{
    Q_OBJECT
public:
    EmployeesFilters(const ContactBookViewArgs &args, ContactBookEventSink send, QWidget *parent = nullptr);
    void render(const ContactBookLoadedState &state);

    ContactBookSearchWidget *search() const { return m_search; }
    QCheckBox *onlineBox() const { return m_online; }
    EmployeesByDepartmentFilter *departmentFilter() const { return m_departments; }

private:
    ContactBookEventSink m_send;
    ContactBookSearchWidget *m_search;
    QCheckBox *m_online;
    EmployeesByDepartmentFilter *m_departments;
};

// The colleagues of the book, filtered, one row each with presence, name,
// extension number and the mode's button. A long list builds its rows a batch
// at a time, the next batch when the view is scrolled near the end.
class EmployeesList : public ContactRowsWidget
{
    Q_OBJECT
public:
    static constexpr int kBatch = 60;

    EmployeesList(const ContactBookViewArgs &args, CallActions *calls, QWidget *parent = nullptr);
    void render(const ContactBookLoadedState &state, const QList<Employee> &employees);
    // Builds the next batch of rows; false when every row is built.
    bool buildMore();

    int employeeCount() const { return int(m_shown.size()); }
    // Taps the avatar of a row, as a click does.
    void tapAvatar(int index);

private:
    ContactBookViewArgs m_args;
    CallActions *m_calls;
    void addRow(const Employee &employee);

    QList<Employee> m_shown;
    int m_ellipsis = 0;
    QString m_ownExtension;
    std::optional<ContactBookLoadedState> m_state;
};

// The employees tab.
class EmployeesView : public ContactBookTabWidget
{
    Q_OBJECT
public:
    EmployeesView(
        const ContactBookViewArgs &args, ContactBookEventSink send, CallActions *calls, QWidget *parent = nullptr);
    void render(const ContactBookLoadedState &state);

    EmployeesFilters *filters() const { return m_filters; }
    EmployeesList *list() const { return m_list; }

private:
    EmployeesFilters *m_filters;
    EmployeesList *m_list;
};

} // namespace telvana
