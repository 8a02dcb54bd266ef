/*
 * Shows the clients tab of the contact book: a search field above a list of expandable client rows
 * that grows page by page. ClientsView receives each loaded state and either shows its empty page
 * or passes the state to ClientsList, which appends rows when the list only grew and rebuilds it
 * otherwise. Typed text goes through ClientsFilters, which shares it with the search controller at
 * once and sends the search event after a delay. Scrolling to the end makes ClientsList ask for
 * the next page, at most once per state.
 */
#include "bloc/contact_book/components/clients/clients_view.h"

#include "app/app_logs.h"
#include "bloc/contact_book/components/clients/components/avatar_button_widget.h"
#include "bloc/contact_book/components/row_buttons/contact_row_buttons_widget.h"
#include "services/helpers/debouncer.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "services/localization.h"
#include "ui/elements/menu_tile_children.h"
#include "ui/elements/search.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/styles.h"
#include "ui/widgets/empty_page.h"
#include "ui/widgets/expandable_tile.h"
#include "ui/widgets/loading_view.h"
#include "ui/widgets/scroll_bar_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace telvana
{

namespace
{

using Kind = ClientMenuItem::Kind;

constexpr double kCornerRadius = 10;
constexpr int kProgressRowHeight = 56;

// An empty string stands for a client with no main contact.
QString mainContactText(const Client &client)
{
    const std::optional<ClientContact> main = client.mainContact();
    return main ? TransformerHelper::prettyDirectionTransformer(main->value) : QString();
}

// A key followed by a line break, so that every label takes two lines.
QString labelText(const QString &key)
{
    const QString translated = translate(key);
    // The key is tested, not the translation: "Info" gets a break added at its end, while the key
    // for editing a contact has one of its own and is used as translated.
    return key.contains(QLatin1Char('\n')) ? translated : translated + QLatin1Char('\n');
}

} // namespace

// Works out what a row shows, apart from any widget. The subtitle stays unset for a client with no
// contacts, so the row gets no second label. The call button depends on hasPhone() alone: a client
// with contacts but no phone keeps the subtitle and gets a disabled button.
ClientRowLook clientRowLook(const Client &client)
{
    ClientRowLook look;
    look.title = TransformerHelper::prettyDirectionTransformer(client.fullName);
    if (client.hasAnyContact())
        look.subtitle = mainContactText(client);
    look.callNumber = mainContactText(client);
    look.callEnabled = client.hasPhone();
    return look;
}

// Lists the row's actions in the order they appear. With CRM integration the edit entry is left
// out, giving three entries instead of four; a message or visitor entry that cannot be used stays
// in the list, disabled.
QList<ClientMenuItem> clientMenuItems(const Client &client, bool crmIntegrationExists)
{
    QList<ClientMenuItem> items;
    items.append({ Kind::info, QStringLiteral("contact_information"), QStringLiteral("Info"), true, false });
    if (!crmIntegrationExists)
        items.append({ Kind::edit, QStringLiteral("edit"), QStringLiteral("Edit \ncontact"), true, false });
    // The press handler in buildStrip() takes the first phone without a check of its own and
    // relies on this one.
    const bool canWrite = client.hasMainContact() && client.hasPhone();
    items.append(
        { Kind::message, QStringLiteral("send_message"), QStringLiteral("Message"), canWrite, !client.hasPhone() });
    // An id that is present but empty counts as no visitor.
    const bool hasVisitor = client.googleClientId && !client.googleClientId->isEmpty();
    items.append({ Kind::vistrel, QStringLiteral("vistrel_info"),
        hasVisitor ? QStringLiteral("Vistrel\ninfo") : QStringLiteral("Vistrel is\nempty"), hasVisitor, !hasVisitor });
    return items;
}

// A search that finds nothing also has a total of 0, but its text keeps the tab from counting as
// empty, so the search field stays and can be changed.
bool clientsTabIsEmpty(const ContactBookLoadedState &state)
{
    return state.contactBook.clientsData.total == 0 && state.search.isEmpty();
}

// Page 1 with a next page of 2 has more; a next page equal to the current one, such as 3 and 3,
// marks the end.
bool clientsHaveMorePages(const ClientsData &data)
{
    return data.currentPage < data.nextPage;
}

// ---------------------------------------------------------------------------

ClientsFilters::ClientsFilters(const ContactBookViewArgs &args, ContactBookEventSink send, QWidget *parent)
    : QWidget(parent)
    , m_controller(args.searchController)
    , m_send(std::move(send))
    , m_setSheetState(args.setSheetState)
    , m_debouncer(
          args.timers ? std::make_unique<Debouncer>(kDelayMs, args.timers()) : std::make_unique<Debouncer>(kDelayMs))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    m_field = new Search(
        [this](const QString &text) { onSearchChanged(text); }, m_autofocus, [this] { pressClear(); }, true, this);
    m_field->setObjectName(QStringLiteral("search_field"));
    row->addWidget(m_field);
    if (m_controller) {
        m_field->lineEdit()->setText(m_controller->text());
        // Another tab's field changed the shared text.
        connect(m_controller, &SearchTextController::textChanged, this, [this](const QString &text) {
            // Text typed here comes back through the controller's signal. Leaving an equal text
            // alone ends that loop and keeps the cursor in place, which setText() would move to
            // the end.
            if (m_field->lineEdit()->text() != text) {
                // The line edit stays silent here, so text taken over from elsewhere is not
                // reported as typed.
                const QSignalBlocker block(m_field->lineEdit());
                m_field->lineEdit()->setText(text);
            }
        });
    }
}

// A search still waiting for its delay is dropped with the field.
ClientsFilters::~ClientsFilters()
{
    m_debouncer->cancel();
}

// Fills an empty field from the state's search; text already in the field wins. The field is set
// before the controller, so that the controller's signal finds both equal.
void ClientsFilters::showSearchOf(const ContactBookLoadedState &state)
{
    if (state.search.isEmpty() || !m_field->lineEdit()->text().isEmpty())
        return;
    const QSignalBlocker block(m_field->lineEdit());
    m_field->lineEdit()->setText(state.search);
    if (m_controller)
        m_controller->setText(state.search);
}

void ClientsFilters::sendSearch(const QString &text)
{
    if (m_send)
        m_send(ContactBookClientsSearchEvent { text });
    if (m_setSheetState)
        m_setSheetState();
}

// The controller gets each change before the check, so other fields sharing it follow even when
// the text is not due for a search. Only the search event waits in the debouncer.
void ClientsFilters::onSearchChanged(const QString &text)
{
    if (m_controller)
        m_controller->setText(text);
    if (!contactBookSearchDue(text))
        return;
    QPointer<ClientsFilters> self(this);
    m_debouncer->run([self, text] {
        if (self)
            self->sendSearch(text);
    });
}

// With text in the field, a press empties it and sends an empty search without the delay. On an
// empty field m_autofocus flips: the press that turns it on only moves the focus, and the next one
// turns it off and sends an empty search.
void ClientsFilters::pressClear()
{
    QLineEdit *edit = m_field->lineEdit();
    if (!edit->text().isEmpty()) {
        // A pending search would otherwise arrive after the empty one and bring back the results
        // for the erased text.
        m_debouncer->cancel();
        {
            const QSignalBlocker block(edit);
            edit->clear();
        }
        if (m_controller)
            m_controller->setText(QString());
        sendSearch(QString());
        return;
    }
    // An empty field: the icon switches the search mode.
    m_autofocus = !m_autofocus;
    if (m_autofocus) {
        edit->setFocus();
        return;
    }
    m_debouncer->cancel();
    if (m_controller)
        m_controller->setText(QString());
    sendSearch(QString());
}

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------

ClientsList::ClientsList(
    const ContactBookViewArgs &args, ContactBookEventSink send, CallActions *calls, QWidget *parent)
    : QWidget(parent)
    , m_args(args)
    , m_send(std::move(send))
    , m_calls(calls)
{
    m_stack = new QStackedLayout(this);
    m_empty = new EmptyPage(QString::fromLatin1(kClientsEmptyText), this);
    m_stack->addWidget(m_empty);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("clientsColumn"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(8, 4, 8, 8);
    m_column->setSpacing(6);
    // The closing stretch keeps the rows at the top. It must stay the last item, because rows are
    // inserted relative to it.
    m_column->addStretch(1);
    m_scroll = new ScrollBarWidget(content, this);
    m_stack->addWidget(m_scroll);
    m_stack->setCurrentWidget(m_scroll);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Scrolled to the end of a list longer than the view.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // A maximum of 0 means the list fits the view; value and maximum are then equal without
        // any scrolling.
        if (bar->maximum() > 0 && value == bar->maximum())
            fetchNextPage();
    });
}

bool ClientsList::showsEmptyPage() const
{
    return m_stack->currentWidget() == m_empty;
}

QString ClientsList::rowTitle(int index) const
{
    // value() gives null for an index out of range, so the lookups here return nothing for a
    // missing row. They find widgets by the object names set in appendRow(), and the two must
    // match.
    SliverExpandableTile *row = m_rows.value(index);
    auto *title = row ? row->findChild<QLabel *>(QStringLiteral("title")) : nullptr;
    return title ? title->text() : QString();
}

std::optional<QString> ClientsList::rowSubtitle(int index) const
{
    SliverExpandableTile *row = m_rows.value(index);
    auto *subtitle = row ? row->findChild<QLabel *>(QStringLiteral("subtitle")) : nullptr;
    // Unset covers a missing row and a row without a subtitle alike.
    if (!subtitle)
        return std::nullopt;
    return subtitle->text();
}

AvatarButton *ClientsList::avatarOf(int index) const
{
    SliverExpandableTile *row = m_rows.value(index);
    return row ? row->findChild<AvatarButton *>() : nullptr;
}

QWidget *ClientsList::trailingOf(int index) const
{
    SliverExpandableTile *row = m_rows.value(index);
    return row ? row->findChild<QWidget *>(QStringLiteral("rowButton")) : nullptr;
}

TileMenuButton *ClientsList::menuButton(int index, ClientMenuItem::Kind kind) const
{
    SliverExpandableTile *row = m_rows.value(index);
    if (!row)
        return nullptr;
    // The button is found by the menuKind property from buildStrip(), not by position, since the
    // edit entry may be absent.
    for (TileMenuButton *button : row->body()->findChildren<TileMenuButton *>())
        if (button->property("menuKind").toInt() == int(kind))
            return button;
    return nullptr;
}

// Opens a closed row or closes an open one, with one row open at most. With row 2 open, pressing
// row 5 closes 2 and sets m_expanded to 5; pressing row 5 again closes it and sets -1, for which
// value() finds no row.
void ClientsList::toggle(int index)
{
    SliverExpandableTile *row = m_rows.value(index);
    if (!row)
        return;
    // Read before the previous row is closed, because that can be this same row.
    const bool open = !row->isExpanded();
    if (SliverExpandableTile *previous = m_rows.value(m_expanded))
        previous->setExpanded(false);
    row->setExpanded(open);
    m_expanded = open ? index : -1;
}

void ClientsList::render(const ContactBookLoadedState &state)
{
    // Each state may request the next page again.
    m_nextPageRequested = false;
    const QList<Client> &clients = state.contactBook.clientsData.clients;
    const bool crm = state.crmIntegrationExists;
    // Tested before m_state is assigned, so the first state rebuilds. With 20 rows shown, 40
    // clients whose first 20 are equal to them append rows 20 to 39. A shorter list, a change in
    // one of the first 20 or a change of CRM integration rebuilds the list, since existing rows
    // are not updated in place.
    const bool appended = m_state && crm == m_shownCrm && clients.size() >= m_shown.size()
        && std::equal(m_shown.begin(), m_shown.end(), clients.begin());
    m_state = state;
    // This page appears below the search field, for a search with no results; the one in
    // ClientsView takes the place of the field as well.
    if (clients.isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
    } else {
        m_stack->setCurrentWidget(m_scroll);
    }
    if (!appended) {
        rebuild();
        return;
    }
    // A further page: the rows so far stay (and the scroll position with them).
    setProgressRow(false);
    for (qsizetype i = m_shown.size(); i < clients.size(); ++i)
        appendRow(int(i), clients[i]);
    m_shown = clients;
    setProgressRow(clientsHaveMorePages(state.contactBook.clientsData));
}

void ClientsList::rebuild()
{
    // Another list starts at the top.
    m_scroll->verticalScrollBar()->setValue(0);
    // Rows go after the event that replaced them (it may come from one of them).
    while (QLayoutItem *item = m_column->takeAt(0)) {
        // The stretch is an item without a widget; it is deleted with the rest and added again
        // below.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_rows.clear();
    // The progress row was among the items just removed. With the old pointer kept,
    // setProgressRow() would take it as still shown.
    m_progress = nullptr;
    m_expanded = -1;
    m_column->addStretch(1);
    m_shown = m_state->contactBook.clientsData.clients;
    m_shownCrm = m_state->crmIntegrationExists;
    for (int i = 0; i < m_shown.size(); ++i)
        appendRow(i, m_shown[i]);
    setProgressRow(!m_shown.isEmpty() && clientsHaveMorePages(m_state->contactBook.clientsData));
}

void ClientsList::setProgressRow(bool shown)
{
    if (!shown) {
        if (m_progress) {
            m_column->removeWidget(m_progress);
            m_progress->hide();
            m_progress->deleteLater();
            m_progress = nullptr;
        }
        return;
    }
    if (m_progress)
        return;
    m_progress = new LoadingView;
    m_progress->setObjectName(QStringLiteral("clientsProgress"));
    m_progress->setFixedHeight(kProgressRowHeight);
    // Before the closing stretch.
    m_column->insertWidget(m_column->count() - 1, m_progress);
}

void ClientsList::openClientPage(const Client &client, QWidget *context)
{
    if (!m_args.clientLinks.clientPage) {
        log.d(this, QStringLiteral("openClientPage: no client page to open"));
        return;
    }
    m_args.clientLinks.clientPage(context, client, m_state ? m_state->crmIntegrationExists : false);
}

// Adds the row for one client after the existing ones. It needs m_state to be set and the index to
// equal the number of rows so far, because toggle() and the lookups use it as a position in
// m_rows.
void ClientsList::appendRow(int index, const Client &client)
{
    const ContactBookLoadedState &state = *m_state;
    const bool selectContact = m_args.mode == ContactBookMode::selectContact;
    const ClientRowLook look = clientRowLook(client);

    QPointer<ClientsList> self(this);
    std::function<void()> onAvatar;
    AvatarButton *avatar = nullptr;
    // When a contact is being selected the avatar gets an empty handler, and the trailing button
    // adds a number instead of calling one.
    if (!selectContact)
        onAvatar = [self, client] {
            if (self)
                self->openClientPage(client, self);
        };
    avatar = new AvatarButton(client.fullName, onAvatar, client.isImportedFromPhone, client.photo);

    QWidget *trailing = nullptr;
    if (selectContact) {
        // The number to add comes from the arguments; the client's own main contact is used when
        // they hold none.
        const QString phone = m_args.phone ? *m_args.phone : look.callNumber;
        ContactBookViewArgs args = m_args;
        trailing = new TileAddButton(
            phone, state.crmIntegrationExists, client, [self, args](const TileAddButton::Request &request) {
                AddContactPageClientActionArgs add;
                add.crmIntegrationExists = request.crmIntegrationExists;
                add.initialSaveDisabled = false;
                add.callerBloc = args.callerBloc;
                add.id = request.clientId;
                add.contact = request.contact;
                if (!args.clientLinks.editor) {
                    log.d("ClientsList", QStringLiteral("add: no editor to open"));
                    return;
                }
                args.clientLinks.editor(self, add);
            });
    } else {
        std::optional<QString> clientId;
        if (client.googleClientId)
            clientId = *client.googleClientId;
        trailing = new TileCallButton(m_calls, clientId, look.callNumber, !look.callEnabled, false, m_args.timers);
    }
    // trailingOf() finds either kind of button by this name.
    trailing->setObjectName(QStringLiteral("rowButton"));

    // The name on one line, cut with an ellipsis, whole in the tooltip.
    auto *title = new QLabel(StrHelper::ellipsis(styles::getEllipsisFullName(), look.title));
    title->setObjectName(QStringLiteral("title"));
    // Plain text keeps QLabel from reading a name with angle brackets as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setToolTip(look.title);
    QFont titleFont = title->font();
    titleFont.setPixelSize(qRound(styles::getFontSizeMedium()));
    title->setFont(titleFont);
    // Stays null for a client with no contacts.
    QLabel *subtitle = nullptr;
    if (look.subtitle) {
        subtitle = new QLabel(*look.subtitle);
        subtitle->setObjectName(QStringLiteral("subtitle"));
        subtitle->setTextFormat(Qt::PlainText);
        QFont font = subtitle->font();
        font.setPixelSize(qRound(styles::getFontSizeSmall()));
        subtitle->setFont(font);
        QPalette muted = subtitle->palette();
        muted.setColor(QPalette::WindowText, AppColors::black60());
        subtitle->setPalette(muted);
    }

    auto *row = new SliverExpandableTile(
        avatar, trailing, title, subtitle, buildStrip(client), false, [this, index] { toggle(index); }, kCornerRadius);
    row->setObjectName(QStringLiteral("clientRow"));
    row->setProperty("rowKey", QString::number(index));
    // The new row goes above the progress row if there is one, otherwise above the closing
    // stretch: with 3 rows and the stretch the count is 4, and the row goes in at 3.
    const int at = m_progress ? m_column->indexOf(m_progress) : m_column->count() - 1;
    m_column->insertWidget(at, row);
    m_rows.append(row);
}

// Makes the action buttons for the expanded part of a row. The handlers hold copies of the client
// and the arguments, because the row can stay while render() replaces m_shown and m_state.
QWidget *ClientsList::buildStrip(const Client &client)
{
    const bool crm = m_state->crmIntegrationExists;
    QPointer<ClientsList> self(this);
    const ContactBookViewArgs args = m_args;
    QList<QWidget *> buttons;
    for (const ClientMenuItem &item : clientMenuItems(client, crm)) {
        std::function<void()> press;
        // A disabled entry leaves the handler empty, but its button is still added.
        if (item.enabled) {
            switch (item.kind) {
            case Kind::info:
                press = [self, client] {
                    if (self)
                        self->openClientPage(client, self);
                };
                break;
            case Kind::edit:
                press = [self, client, args, crm] {
                    EditContactPageClientActionArgs edit;
                    edit.crmIntegrationExists = crm;
                    edit.initialSaveDisabled = false;
                    edit.callerBloc = args.callerBloc;
                    edit.id = client.id;
                    edit.number = mainContactText(client);
                    if (!args.clientLinks.editor) {
                        log.d("ClientsList", QStringLiteral("edit: no editor to open"));
                        return;
                    }
                    args.clientLinks.editor(self, edit);
                };
                break;
            case Kind::message:
                press = [self, client, args] {
                    if (!args.clientLinks.sms) {
                        log.d("ClientsList", QStringLiteral("message: no SMS chat to open"));
                        return;
                    }
                    args.clientLinks.sms(
                        self, client.contactDirections.phones.first().value, client.googleClientId.value_or(QString()));
                };
                break;
            case Kind::vistrel:
                press = [self, client, args] {
                    if (!args.clientLinks.insight) {
                        log.d("ClientsList", QStringLiteral("vistrel: no insight page to open"));
                        return;
                    }
                    // The insight page is opened by the visitor's id, so a client without a phone
                    // can still open it and the number stays unset.
                    std::optional<QString> number;
                    if (client.hasPhone())
                        number = client.contactDirections.phones.first().value;
                    args.clientLinks.insight(self, client.googleClientId.value_or(QString()), number);
                };
                break;
            }
        }
        auto *button = new TileMenuButton(item.icon, labelText(item.label), press);
        button->setObjectName(item.icon);
        button->setProperty("menuKind", int(item.kind));
        buttons.append(button);
    }
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("clientActions"));
    auto *layout = new QVBoxLayout(strip);
    layout->setContentsMargins(8, 0, 8, 8);
    // The strip takes the row's width up to its own limit, centred beyond it.
    auto *line = new QHBoxLayout;
    line->addStretch(1);
    line->addWidget(new MenuTileChildren(buttons), 100);
    line->addStretch(1);
    layout->addLayout(line);
    return strip;
}

// Runs on each scroll to the end, but sends one event at most per state: the flag is set here and
// cleared by render(). It is set even when no page is left, so further scrolling returns at once.
void ClientsList::fetchNextPage()
{
    if (m_nextPageRequested || !m_state)
        return;
    m_nextPageRequested = true;
    const ClientsData &data = m_state->contactBook.clientsData;
    if (!clientsHaveMorePages(data) || !m_send)
        return;
    // The event takes along the clients, departments and employees already loaded, not just the
    // number of the page to fetch.
    ContactBookLoadEvent event;
    event.page = data.nextPage;
    event.currentClientsData = data;
    event.departmentsFromStore = m_state->contactBook.departments;
    event.employeesFromStore = m_state->contactBook.employees;
    m_send(event);
}

// ---------------------------------------------------------------------------

ClientsView::ClientsView(
    const ContactBookViewArgs &args, ContactBookEventSink send, CallActions *calls, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ClientsView"));
    m_stack = new QStackedLayout(this);
    m_empty = new EmptyPage(QString::fromLatin1(kClientsEmptyText), this);
    m_stack->addWidget(m_empty);
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_filters = new ClientsFilters(args, send, m_content);
    column->addWidget(m_filters);
    m_list = new ClientsList(args, send, calls, m_content);
    column->addWidget(m_list, 1);
    m_stack->addWidget(m_content);
    m_stack->setCurrentWidget(m_content);
}

bool ClientsView::showsEmptyPage() const
{
    return m_stack->currentWidget() == m_empty;
}

void ClientsView::render(const ContactBookLoadedState &state)
{
    // Returning here leaves m_rendered unset, so after an empty first state the field is still
    // filled from the next state that has something to show.
    if (clientsTabIsEmpty(state)) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    m_stack->setCurrentWidget(m_content);
    // Only at the first drawing: later the field leads and the state follows it.
    if (!m_rendered)
        m_filters->showSearchOf(state);
    m_rendered = true;
    m_list->render(state);
}

} // namespace telvana
