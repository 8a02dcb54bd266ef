#pragma once

#include "bloc/contact_book/contact_book_state.h"
#include "bloc/contact_book/contact_book_view_args.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace telvana
{

class AvatarButton;
class Debouncer;
class EmptyPage;
class MenuTileChildren;
class Search;
class SliverExpandableTile;
class TileMenuButton;

// The text of the clients tab when there is no client to list.
inline constexpr const char *kClientsEmptyText
    = "The list of clients is empty. Add the client to your Orvanta project or contact the administrator.";

// How a client row reads: the title in display form, the second line (none
// when the client has no direction at all; empty with only messengers), and
// the number its call button dials.
struct ClientRowLook {
    QString title;
    std::optional<QString> subtitle;
    QString callNumber;
    bool callEnabled = false;
    bool operator==(const ClientRowLook &) const = default;
};
ClientRowLook clientRowLook(const Client &client);

// One entry of a client row's action strip.
struct ClientMenuItem {
    enum class Kind { info, edit, message, vistrel };
    Kind kind = Kind::info;
    QString icon;
    QString label; // a translation key; a trailing "\n" keeps the label on two lines
    bool enabled = true;
    bool grey = false; // the icon is drawn grey
    bool operator==(const ClientMenuItem &) const = default;
};
// Info; Edit (only without an external CRM); Message (only with a phone);
// the visitor insight (only with a visitor id).
QList<ClientMenuItem> clientMenuItems(const Client &client, bool crmIntegrationExists);

// The whole tab is the empty page: no client in the project and no search.
bool clientsTabIsEmpty(const ContactBookLoadedState &state);
// More pages of clients can be loaded.
bool clientsHaveMorePages(const ClientsData &data);

// The search field of the clients tab. A change that is empty or has at
// least three characters is sent after 750 ms (and the sheet rebuilt); the
// clear icon on a field with text clears and sends the empty search at once;
// on an empty field it flips the field's autofocus, and each time the flag
// turns off it sends the empty search.
class ClientsFilters : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDelayMs = 750;

    ClientsFilters(const ContactBookViewArgs &args, ContactBookEventSink send, QWidget *parent = nullptr);
    ~ClientsFilters() override;

    Search *field() const { return m_field; }
    bool autofocus() const { return m_autofocus; }
    void pressClear();
    // A tab opened over a search made before (the state holds it, the field
    // is new and empty) shows that search in its field, sending nothing.
    void showSearchOf(const ContactBookLoadedState &state);

private:
    void onSearchChanged(const QString &text);
    void sendSearch(const QString &text);

    QPointer<SearchTextController> m_controller;
    ContactBookEventSink m_send;
    std::function<void()> m_setSheetState;
    std::unique_ptr<Debouncer> m_debouncer;
    Search *m_field;
    bool m_autofocus = false;
};

// The loaded clients, one expandable row each, with a progress row at the end
// while more pages exist; reaching the end of the list loads the next page
// once per state.
class ClientsList : public QWidget
{
    Q_OBJECT
public:
    ClientsList(
        const ContactBookViewArgs &args, ContactBookEventSink send, CallActions *calls, QWidget *parent = nullptr);
    void render(const ContactBookLoadedState &state);

    int rowCount() const { return int(m_rows.size()); }
    bool showsProgressRow() const { return m_progress != nullptr; }
    bool showsEmptyPage() const;
    SliverExpandableTile *row(int index) const { return m_rows.value(index); }
    QString rowTitle(int index) const;
    // None when the row has no second line.
    std::optional<QString> rowSubtitle(int index) const;
    AvatarButton *avatarOf(int index) const;
    QWidget *trailingOf(int index) const;
    TileMenuButton *menuButton(int index, ClientMenuItem::Kind kind) const;
    int expandedIndex() const { return m_expanded; }
    void toggle(int index);
    QScrollArea *scrollArea() const { return m_scroll; }
    // What reaching the end of the list does.
    void fetchNextPage();

private:
    void rebuild();
    void appendRow(int index, const Client &client);
    void setProgressRow(bool shown);
    QWidget *buildStrip(const Client &client);
    void openClientPage(const Client &client, QWidget *context);

    ContactBookViewArgs m_args;
    ContactBookEventSink m_send;
    CallActions *m_calls;
    std::optional<ContactBookLoadedState> m_state;
    QStackedLayout *m_stack;
    EmptyPage *m_empty;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    QList<SliverExpandableTile *> m_rows;
    QList<Client> m_shown;
    bool m_shownCrm = false;
    QWidget *m_progress = nullptr;
    int m_expanded = -1;
    bool m_nextPageRequested = false;
};

// The clients tab: the empty page when the project has no client, else the
// search field over the list.
class ClientsView : public QWidget
{
    Q_OBJECT
public:
    ClientsView(
        const ContactBookViewArgs &args, ContactBookEventSink send, CallActions *calls, QWidget *parent = nullptr);
    void render(const ContactBookLoadedState &state);

    bool showsEmptyPage() const;
    ClientsFilters *filters() const { return m_filters; }
    ClientsList *list() const { return m_list; }

private:
    QStackedLayout *m_stack;
    EmptyPage *m_empty;
    QWidget *m_content;
    ClientsFilters *m_filters;
    ClientsList *m_list;
    bool m_rendered = false;
};

} // namespace telvana
