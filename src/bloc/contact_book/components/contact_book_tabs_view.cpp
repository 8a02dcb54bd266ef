/*
 * Builds a tab bar and one page for each tab the mode allows, and hands every loaded state to the
 * pages that were created. The bar and the page stack are filled from m_tabs in the same order, so
 * one index means the same tab in both. A change of tab, by hand or through selectTab, runs
 * through the bar's currentChanged signal, which switches the page and then sends the event.
 */
#include "bloc/contact_book/components/contact_book_tabs_view.h"

#include "bloc/contact_book/components/clients/clients_view.h"
#include "bloc/contact_book/components/departments/departments_view.h"
#include "bloc/contact_book/components/employees/employees_view.h"
#include "services/localization.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/styles.h"

#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

// Returns a translation key, not the text to show; the caller passes it through translate.
const char *tabTitle(ContactBookTab tab)
{
    switch (tab) {
    case ContactBookTab::clients:
        return "Clients";
    case ContactBookTab::employees:
        return "Employees";
    case ContactBookTab::departments:
        return "Departments";
    }
    return "";
}

} // namespace

ContactBookTabsView::ContactBookTabsView(
    const ContactBookViewArgs &args, ContactBookEventSink send, CallActions *calls, QWidget *parent)
    : QWidget(parent)
    , m_send(send)
    , m_tabs(contactBookTabs(args.mode))
{
    setObjectName(QStringLiteral("ContactBookTabsView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("contactBookTabBar"));
    m_tabBar->setExpanding(false);
    m_tabBar->setDrawBase(false);
    m_tabBar->setUsesScrollButtons(true);
    // The tabs' size is measured with the bar's font, so the font is set on the bar.
    QFont tabFont = m_tabBar->font();
    tabFont.setPixelSize(qRound(styles::getFontSizeMedium()));
    m_tabBar->setFont(tabFont);
    m_tabBar->setStyleSheet(
        QStringLiteral("QTabBar { background: transparent; }"
                       "QTabBar::tab { color: %1; background: transparent; padding: 6px 14px; margin: 6px 4px; "
                       "border-radius: 14px; }"
                       "QTabBar::tab:selected { color: white; background: %2; }")
            .arg(AppColors::black75().name(QColor::HexArgb), QColor::fromRgba(AppColors::primary).name()));
    for (ContactBookTab tab : m_tabs)
        m_tabBar->addTab(translate(tabTitle(tab)));
    // A hidden bar still holds the current index, so selectTab and the events work the same
    // without it.
    m_tabBar->setVisible(contactBookShowsTabBar(args.mode));
    column->addWidget(m_tabBar, 0, Qt::AlignLeft);

    m_pages = new QStackedWidget(this);
    for (ContactBookTab tab : m_tabs) {
        switch (tab) {
        case ContactBookTab::clients:
            m_clients = new ClientsView(args, send, calls, m_pages);
            m_pages->addWidget(m_clients);
            break;
        case ContactBookTab::employees:
            m_employees = new EmployeesView(args, send, calls, m_pages);
            m_pages->addWidget(m_employees);
            break;
        case ContactBookTab::departments:
            m_departments = new DepartmentsView(args, send, calls, m_pages);
            m_pages->addWidget(m_departments);
            break;
        }
    }
    column->addWidget(m_pages, 1);

    // Connected only after the tabs are added: QTabBar makes the first tab current by itself and
    // emits the signal then, which would send an event from inside the constructor.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        m_pages->setCurrentIndex(index);
        // The event carries the position in m_tabs, not the enum value: in a list of employees and
        // departments, index 1 means departments. A bar without tabs has index -1, which is not
        // sent.
        if (m_send && index >= 0)
            m_send(ContactBookMainTabChangedEvent { index });
    });
    // Once shown, the first tab is reported too.
    QPointer<ContactBookTabsView> self(this);
    // The zero delay puts this off until the event loop runs, after the constructor has returned.
    // The index is read at that moment, so a tab selected in the meantime is the one reported.
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_send)
            self->m_send(ContactBookMainTabChangedEvent { self->m_tabBar->currentIndex() });
    });
}

QWidget *ContactBookTabsView::page(ContactBookTab tab) const
{
    switch (tab) {
    case ContactBookTab::clients:
        return m_clients;
    case ContactBookTab::employees:
        return m_employees;
    case ContactBookTab::departments:
        return m_departments;
    }
    return nullptr;
}

void ContactBookTabsView::selectTab(int index)
{
    // QTabBar ignores an index out of range and emits nothing when that tab is already current, so
    // neither case sends an event.
    m_tabBar->setCurrentIndex(index);
}

void ContactBookTabsView::render(const ContactBookLoadedState &state)
{
    // Pages behind the current one are rendered too, so they already show the latest state when
    // their tab is chosen.
    if (m_clients)
        m_clients->render(state);
    if (m_employees)
        m_employees->render(state);
    if (m_departments)
        m_departments->render(state);
}

} // namespace telvana
