#pragma once

#include "bloc/contact_book/contact_book_state.h"
#include "bloc/contact_book/contact_book_view_args.h"

#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace telvana
{

class ClientsView;
class DepartmentsView;
class EmployeesView;

// The tabs of the contact book in its mode: a tab bar of green pills (hidden
// when the mode has one list) over the pages. Each settled selection, and the
// first tab once shown, is reported to the state object.
class ContactBookTabsView : public QWidget
{
    Q_OBJECT
public:
    ContactBookTabsView(
        const ContactBookViewArgs &args, ContactBookEventSink send, CallActions *calls, QWidget *parent = nullptr);
    void render(const ContactBookLoadedState &state);

    QTabBar *tabBar() const { return m_tabBar; }
    QList<ContactBookTab> tabs() const { return m_tabs; }
    QWidget *page(ContactBookTab tab) const;
    ClientsView *clientsView() const { return m_clients; }
    EmployeesView *employeesView() const { return m_employees; }
    DepartmentsView *departmentsView() const { return m_departments; }
    void selectTab(int index);

private:
    ContactBookEventSink m_send;
    QList<ContactBookTab> m_tabs;
    QTabBar *m_tabBar;
    QStackedWidget *m_pages;
    ClientsView *m_clients = nullptr;
    EmployeesView *m_employees = nullptr;
    DepartmentsView *m_departments = nullptr;
};

} // namespace telvana
