/*
 * Fills the departments tab: the view asks the contact book for the departments matching the
 * search text and hands them to the list, which turns them into rows. Typing in the search field
 * filters nothing by itself; it sends an event, and the rows change once render is called with a
 * state whose search text differs.
 */
#include "bloc/contact_book/components/departments/departments_view.h"

#include "bloc/contact_book/components/contact_book_search_widget.h"
#include "bloc/contact_book/components/contact_row_widget.h"
#include "bloc/contact_book/components/row_buttons/tile_action_button_widget.h"
#include "services/helpers/str_helper.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/styles.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/scroll_bar_widget.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace telvana
{

namespace
{
constexpr double kAvatarSize = 40;
} // namespace

DepartmentsFilters::DepartmentsFilters(const ContactBookViewArgs &args, ContactBookEventSink send, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    // The employees tab sends the same event type from its field, and both tabs filter by
    // state.search.
    m_search = new ContactBookSearchWidget(
        args.searchController, [send](const QString &text) { send(ContactBookClientsSearchEvent { text }); },
        args.setSheetState, args.timers, this);
    row->addWidget(m_search, 1);
}

DepartmentsList::DepartmentsList(const ContactBookViewArgs &args, CallActions *calls, QWidget *parent)
    : ContactRowsWidget(parent)
    , m_args(args)
    , m_calls(calls)
{
}

void DepartmentsList::render(const ContactBookLoadedState &state, const QList<Department> &departments)
{
    // Rows depend on the state only through the departments and the host, so equal values keep the
    // existing rows. m_shown is optional to tell the first render from an earlier one with an
    // empty list.
    if (m_shown && *m_shown == departments && m_host == state.host)
        return;
    m_shown = departments;
    m_host = state.host;
    clearRows();
    const int ellipsis = styles::getEllipsisFullName();
    for (const Department &department : departments) {
        auto *avatar = new Avatar(
            department.name, std::nullopt, kAvatarSize, false, QColor::fromRgba(AppColors::departmentAvatar));
        TileActionButton::Args buttonArgs;
        buttonArgs.number = department.extensionNumber;
        buttonArgs.mode = m_args.mode;
        buttonArgs.timers = m_args.timers;
        auto *button = new TileActionButton(buttonArgs, m_calls);
        // The title holds the shortened name, while the full name goes into the tooltip.
        auto *row = new ContactRowWidget(avatar, StrHelper::ellipsis(ellipsis, department.name), department.name,
            QString(), state.host, button, this);
        row->setObjectName(QStringLiteral("department:") + department.id);
        appendRow(row);
    }
    // Takes up the spare height, so a short list stays at the top.
    rowsLayout()->addStretch(1);
}

DepartmentsView::DepartmentsView(
    const ContactBookViewArgs &args, ContactBookEventSink send, CallActions *calls, QWidget *parent)
    : ContactBookTabWidget(QStringLiteral("This list of departments is empty. Add the department to your Orvanta "
                                          "project or contact the administrator."),
        parent)
{
    m_filters = new DepartmentsFilters(args, send, content());
    column()->addWidget(m_filters);
    m_list = new DepartmentsList(args, calls);
    column()->addWidget(new ScrollBarWidget(m_list, content()), 1);
}

void DepartmentsView::render(const ContactBookLoadedState &state)
{
    const QList<Department> departments = state.contactBook.getDepartment(state.search);
    // The empty page is for a book without departments. A search without matches still shows the
    // content with no rows, so the search field stays there to be changed.
    if (departments.isEmpty() && state.search.isEmpty()) {
        showEmptyPage();
        return;
    }
    showContent();
    m_list->render(state, departments);
}

} // namespace telvana
