#include "bloc/contact_book/components/departments/departments_view.h"

#include "bloc/contact_book/components/contact_book_search_widget.h"
#include "bloc/contact_book/components/contact_row_widget.h"
#include "bloc/contact_book/components/row_buttons/tile_action_button_widget.h"
#include "services/helpers/str_helper.h"
#include "ui/elements/list_separator.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/styles.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/empty_page.h"
#include "ui/widgets/scroll_bar_widget.h"

#include <QHBoxLayout>
#include <QStackedLayout>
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
    m_search = new ContactBookSearchWidget(
        args.searchController, [send](const QString &text) { send(ContactBookClientsSearchEvent { text }); },
        args.setSheetState, args.timers, this);
    row->addWidget(m_search, 1);
}

DepartmentsList::DepartmentsList(const ContactBookViewArgs &args, CallActions *calls, QWidget *parent)
    : QWidget(parent)
    , m_args(args)
    , m_calls(calls)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
}

TileActionButton *DepartmentsList::actionButton(int index) const
{
    ContactRowWidget *row = m_rows.value(index);
    return row ? qobject_cast<TileActionButton *>(row->trailing()) : nullptr;
}

void DepartmentsList::render(const ContactBookLoadedState &state, const QList<Department> &departments)
{
    if (m_shown && *m_shown == departments && m_host == state.host)
        return;
    m_shown = departments;
    m_host = state.host;
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rows.clear();
    const int ellipsis = styles::getEllipsisFullName();
    for (int i = 0; i < departments.size(); ++i) {
        const Department &department = departments[i];
        auto *avatar = new Avatar(
            department.name, std::nullopt, kAvatarSize, false, QColor::fromRgba(AppColors::departmentAvatar));
        TileActionButton::Args buttonArgs;
        buttonArgs.number = department.extensionNumber;
        buttonArgs.mode = m_args.mode;
        buttonArgs.timers = m_args.timers;
        auto *button = new TileActionButton(buttonArgs, m_calls);
        auto *row = new ContactRowWidget(avatar, StrHelper::ellipsis(ellipsis, department.name), department.name,
            QString(), state.host, button, this);
        row->setObjectName(QStringLiteral("department:") + department.id);
        if (i > 0)
            m_layout->addWidget(new ListSeparator(this));
        m_layout->addWidget(row);
        m_rows.append(row);
    }
    m_layout->addStretch(1);
}

DepartmentsView::DepartmentsView(
    const ContactBookViewArgs &args, ContactBookEventSink send, CallActions *calls, QWidget *parent)
    : QWidget(parent)
{
    m_stack = new QStackedLayout(this);
    m_empty = new EmptyPage(QStringLiteral("This list of departments is empty. Add the department to your Orvanta "
                                           "project or contact the administrator."),
        this);
    m_stack->addWidget(m_empty);
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_filters = new DepartmentsFilters(args, send, m_content);
    column->addWidget(m_filters);
    m_list = new DepartmentsList(args, calls);
    column->addWidget(new ScrollBarWidget(m_list, m_content), 1);
    m_stack->addWidget(m_content);
    m_stack->setCurrentWidget(m_content);
}

bool DepartmentsView::showsEmptyPage() const
{
    return m_stack->currentWidget() == m_empty;
}

void DepartmentsView::render(const ContactBookLoadedState &state)
{
    const QList<Department> departments = state.contactBook.getDepartment(state.search);
    if (departments.isEmpty() && state.search.isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    m_stack->setCurrentWidget(m_content);
    m_list->render(state, departments);
}

} // namespace telvana
