/*
 * Fills the employees tab with a filter row above a scrolled list. On each render the view filters
 * the contact book by search text, online flag and department ids, then gives the state to the
 * filter row and the matching employees to the list. The filter controls send events instead of
 * touching the list, and the state of a later render carries the outcome. The list creates its
 * rows in batches, and the scroll bar's signals ask for the next one.
 */
#include "bloc/contact_book/components/employees/employees_view.h"

#include "bloc/contact_book/call_actions.h"
#include "bloc/contact_book/components/contact_book_search_widget.h"
#include "bloc/contact_book/components/contact_row_widget.h"
#include "bloc/contact_book/components/row_buttons/tile_action_button_widget.h"
#include "bloc/contact_page/contact_page_view.h"
#include "services/helpers/str_helper.h"
#include "services/localization.h"
#include "ui/navigator/navigator.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/scroll_bar_widget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace telvana
{

namespace
{

constexpr double kEmployeeAvatarSize = 48;
constexpr int kMenuItemHeight = 48;
// Id of the extra "No department" entry. It travels in the add and remove events and is looked up
// in onlyDepartments just like the id of a real department.
const char *const kNoDepartment = "none";

QSet<QString> departmentSet(const QStringList &ids)
{
    return QSet<QString>(ids.begin(), ids.end());
}

} // namespace

// The own record also carries a suffix on the title line, which leaves less room for the name:
// with a length of 30, the name is shortened to 21.
QString employeeRowTitle(const Employee &employee, int ellipsisLength)
{
    return StrHelper::ellipsis(employee.isCurrentUser ? ellipsisLength - 9 : ellipsisLength, employee.fio);
}

bool employeesFilterActive(const ContactBookLoadedState &state)
{
    return state.onlyOnline || !state.onlyDepartments.isEmpty() || !state.search.isEmpty();
}

// ---------------------------------------------------------------------------

EmployeesByDepartmentFilter::EmployeesByDepartmentFilter(
    ContactBookEventSink send, std::function<void()> setSheetState, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
    , m_setSheetState(std::move(setSheetState))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("departmentFilter"));
    m_button->setAutoRaise(true);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setIcon(SvgPicture::icon(
        AppIcons::kitIconPath(QStringLiteral("filter_list")), QSize(48, 48), QColor::fromRgba(AppColors::grey)));
    m_button->setIconSize(QSize(24, 24));
    m_button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                           "QToolButton::menu-indicator { image: none; }"));
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(m_button);
    m_menu->setStyleSheet(QStringLiteral("QMenu { background: white; }"));
    m_button->setMenu(m_menu);
    // The menu is filled anew at each opening, so its entries and ticks come from the state stored
    // last.
    connect(m_menu, &QMenu::aboutToShow, this, &EmployeesByDepartmentFilter::fillMenu);
    layout->addWidget(m_button);
}

void EmployeesByDepartmentFilter::render(const ContactBookLoadedState &state)
{
    // Only stores the state. An open menu is left alone, so a render caused by ticking a box does
    // not replace the boxes while the user is still choosing.
    m_state = state;
}

QMenu *EmployeesByDepartmentFilter::menu()
{
    // Opening the menu later fills it again, so check boxes obtained before that must not be kept.
    fillMenu();
    return m_menu;
}

QCheckBox *EmployeesByDepartmentFilter::checkBoxOf(const QString &departmentId) const
{
    // Null when the id is not in the menu, and also before the menu has been filled.
    return m_menu->findChild<QCheckBox *>(QStringLiteral("department:") + departmentId);
}

void EmployeesByDepartmentFilter::fillMenu()
{
    // Clearing deletes the actions owned by the menu, and with them their row widgets, so repeated
    // openings do not pile up entries. Before the first render the menu stays empty.
    m_menu->clear();
    if (!m_state)
        return;
    // Works on a copy, so the appended entry does not get into the stored state.
    QList<Department> items = m_state->contactBook.departments;
    Department none;
    none.id = QString::fromLatin1(kNoDepartment);
    none.name = translate("No department");
    items.append(none);
    const QSet<QString> chosen = departmentSet(m_state->onlyDepartments);
    for (const Department &department : items) {
        auto *row = new QWidget(m_menu);
        row->setFixedHeight(kMenuItemHeight);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 0, 12, 0);
        auto *name = new QLabel(department.name, row);
        name->setTextFormat(Qt::PlainText);
        line->addWidget(name, 1);
        auto *box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("department:") + department.id);
        // Set before the signal is connected; otherwise filling the menu would send an add event
        // for each department already chosen.
        box->setChecked(chosen.contains(department.id));
        // The lambda needs its own copy of the id, because the list being looped over is gone when
        // the box is toggled.
        const QString id = department.id;
        connect(box, &QCheckBox::toggled, this, [this, id](bool checked) {
            if (m_setSheetState)
                m_setSheetState();
            if (!m_send)
                return;
            if (checked)
                m_send(ContactBookAddDepartmentFilterEvent { id });
            else
                m_send(ContactBookRemoveDepartmentFilterEvent { id });
        });
        line->addWidget(box);
        // The check box handles its own click and the action is not triggered, so the menu stays
        // open for further choices.
        auto *action = new QWidgetAction(m_menu);
        action->setDefaultWidget(row);
        m_menu->addAction(action);
    }
}

// ---------------------------------------------------------------------------

EmployeesFilters::EmployeesFilters(const ContactBookViewArgs &args, ContactBookEventSink send, QWidget *parent)
    : QWidget(parent)
    , m_send(send)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 8, 6);
    row->setSpacing(8);
    m_search = new ContactBookSearchWidget(
        args.searchController, [send](const QString &text) { send(ContactBookClientsSearchEvent { text }); },
        args.setSheetState, args.timers, this);
    // The field and the gap after it share the spare width 58 to 1: of 590 pixels, about 580 go to
    // the field and 10 to the gap.
    row->addWidget(m_search, 58);
    row->addStretch(1);
    auto *label = new QLabel(translate("Online"), this);
    QFont bold = label->font();
    bold.setBold(true);
    bold.setPixelSize(qRound(styles::getFontSizeMedium()));
    label->setFont(bold);
    row->addWidget(label);
    m_online = new QCheckBox(this);
    m_online->setObjectName(QStringLiteral("onlineFilter"));
    connect(m_online, &QCheckBox::toggled, this, [this](bool checked) {
        if (m_send)
            m_send(ContactBookOnlineFilterEvent { checked });
    });
    row->addWidget(m_online);
    m_departments = new EmployeesByDepartmentFilter(send, args.setSheetState, this);
    row->addWidget(m_departments);
}

void EmployeesFilters::render(const ContactBookLoadedState &state)
{
    // Without the blocker, setChecked would emit toggled and send an online filter event for a
    // change that came from the state itself.
    const QSignalBlocker block(m_online);
    m_online->setChecked(state.onlyOnline);
    m_departments->render(state);
}

// ---------------------------------------------------------------------------

EmployeesList::EmployeesList(const ContactBookViewArgs &args, CallActions *calls, QWidget *parent)
    : ContactRowsWidget(parent)
    , m_args(args)
    , m_calls(calls)
{
}

void EmployeesList::tapAvatar(int index)
{
    // An index without a row does nothing. In transferDialog mode the click has no effect either,
    // since addRow connects no handler there.
    if (ContactRowWidget *row = this->row(index))
        if (auto *button = qobject_cast<QAbstractButton *>(row->leading()))
            button->click();
}

void EmployeesList::render(const ContactBookLoadedState &state, const QList<Employee> &employees)
{
    // Compares what the rows are made from: the employee records and the own extension number,
    // which marks the own row. Equal values keep the rows built so far, including later batches.
    // m_state is empty only before the first render, so an empty first list still gets through.
    if (m_state && employees == m_shown && state.extensionNumber == m_ownExtension)
        return;
    m_state = state;
    m_shown = employees;
    m_ownExtension = state.extensionNumber;
    clearRows();

    m_ellipsis = styles::getEllipsisFullName();
    // The stretch must be there before buildMore runs, because buildMore takes the last layout
    // item off before adding rows. With no employees buildMore returns early and the stretch
    // remains.
    rowsLayout()->addStretch(1);
    buildMore();
}

bool EmployeesList::buildMore()
{
    if (!m_state || rows().size() >= m_shown.size())
        return false;
    // The stretch stays last.
    if (QLayoutItem *stretch = rowsLayout()->takeAt(rowsLayout()->count() - 1))
        delete stretch;
    // Continues from the number of rows already built. With 130 employees the calls build up to
    // 60, 120 and 130 rows, and the next call returns false.
    const qsizetype end = qMin(m_shown.size(), rows().size() + kBatch);
    for (qsizetype i = rows().size(); i < end; ++i)
        addRow(m_shown[i]);
    rowsLayout()->addStretch(1);
    return true;
}

void EmployeesList::addRow(const Employee &employee)
{
    const ContactBookLoadedState &state = *m_state;
    // The own row is found by extension number here, while the title length and the suffix go by
    // isCurrentUser.
    const bool ownRow = employee.extensionNumber == state.extensionNumber;
    const bool online = employee.status == EmployeeStatus::online;

    auto *avatarButton = new QToolButton;
    avatarButton->setObjectName(QStringLiteral("avatar"));
    avatarButton->setAutoRaise(true);
    avatarButton->setCursor(Qt::PointingHandCursor);
    avatarButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    auto *avatarLayout = new QHBoxLayout(avatarButton);
    avatarLayout->setContentsMargins(0, 0, 0, 0);
    auto *avatar
        = new Avatar(employee.fio, std::nullopt, kEmployeeAvatarSize, false, QColor::fromRgba(AppColors::lightGreen),
            QColor::fromRgba(online ? AppColors::primary : AppColors::cancelRedText));
    // Lets clicks pass through the picture to the button that contains it.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatarLayout->addWidget(avatar);
    avatarButton->setFixedSize(int(kEmployeeAvatarSize), int(kEmployeeAvatarSize));
    // In transferDialog mode the avatar does not open the contact page. In the other modes the
    // page is told whether it was opened for a call transfer or a new call.
    if (m_args.mode != ContactBookMode::transferDialog) {
        const ContactPageArgs pageArgs { employee, ownRow };
        const bool transferCall = m_args.mode == ContactBookMode::transferCall;
        const bool newCall = m_args.mode == ContactBookMode::newCall;
        CallActions *calls = m_calls;
        // The handler captures copies and not the employee reference, which points into m_shown
        // and ends when render replaces that list. With the button as context, the connection ends
        // together with the row. The CallActions object is held as a plain pointer and must
        // outlive the rows.
        connect(
            avatarButton, &QToolButton::clicked, avatarButton, [avatarButton, pageArgs, calls, transferCall, newCall] {
                ContactPageView::route(pageArgs, avatarButton, calls, transferCall, newCall);
            });
    }

    TileActionButton::Args buttonArgs;
    buttonArgs.number = employee.extensionNumber;
    buttonArgs.mode = m_args.mode;
    buttonArgs.isMe = ownRow;
    buttonArgs.disabled = employeeRowDisabled(employee, state.extensionNumber);
    buttonArgs.dialogId = m_args.dialogId;
    buttonArgs.vrokId = employee.vrokId;
    buttonArgs.fio = employee.fio;
    buttonArgs.onDialogTransferred = m_args.onDialogTransferred;
    buttonArgs.timers = m_args.timers;
    auto *button = new TileActionButton(buttonArgs, m_calls);

    auto *row = new ContactRowWidget(avatarButton, employeeRowTitle(employee, m_ellipsis), employee.fio,
        employee.isCurrentUser ? translate(" (It's you)") : QString(),
        translate("Ext. number") + QStringLiteral(": ") + employee.extensionNumber, button, this);
    row->setObjectName(QStringLiteral("employee:") + employee.extensionNumber);
    appendRow(row);
}

// ---------------------------------------------------------------------------

EmployeesView::EmployeesView(
    const ContactBookViewArgs &args, ContactBookEventSink send, CallActions *calls, QWidget *parent)
    : ContactBookTabWidget(QStringLiteral("This list of employees is empty. Add the employee to your Orvanta project "
                                          "or contact the administrator."),
        parent)
{
    m_filters = new EmployeesFilters(args, send, content());
    column()->addWidget(m_filters);
    m_list = new EmployeesList(args, calls);
    auto *scroll = new ScrollBarWidget(m_list, content());
    column()->addWidget(scroll, 1);
    // Near the end of the built rows, the next batch.
    QScrollBar *bar = scroll->verticalScrollBar();
    // True within one page of the bottom: with a maximum of 2000 and a page step of 500, from
    // value 1500 on.
    auto more = [this, bar] {
        if (bar->value() >= bar->maximum() - bar->pageStep())
            m_list->buildMore();
    };
    connect(bar, &QScrollBar::valueChanged, this, more);
    // A new batch changes the range, so this checks again without any scrolling. If the rows do
    // not yet fill the view, the maximum is 0 and the condition holds, so batches follow until
    // there is more than a page below or buildMore has nothing left to add.
    connect(bar, &QScrollBar::rangeChanged, this, more);
}

void EmployeesView::render(const ContactBookLoadedState &state)
{
    const QList<Employee> employees
        = state.contactBook.getEmployees(state.search, state.onlyOnline, departmentSet(state.onlyDepartments));
    // The empty page appears only when nothing narrows the list. If a filter leaves no one, the
    // content stays visible so that the filter can be undone.
    if (employees.isEmpty() && !employeesFilterActive(state)) {
        showEmptyPage();
        return;
    }
    showContent();
    m_filters->render(state);
    m_list->render(state, employees);
}

} // namespace telvana
