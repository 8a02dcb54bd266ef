#pragma once

#include "bloc/contact_book/contact_book_state.h"
#include "bloc/contact_book/contact_book_view_args.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QStackedLayout;

namespace telvana
{

class ContactBookBloc;
class ContactBookTabsView;
class ErrorPage;

// The one contact book screen, on the main page and in the sheets that pick a
// colleague or a client: the shared contact book's state as a loading view,
// the error page (with an alert once per failure), or the tabs of the mode.
class ContactBookView : public QWidget
{
    Q_OBJECT
public:
    // Shows the shared state object.
    ContactBookView(ContactBookBloc *bloc, CallActions *calls, ContactBookViewArgs args, QWidget *parent = nullptr);
    // Draws what it is given and sends input to `send` (tests, gallery).
    ContactBookView(ContactBookEventSink send, CallActions *calls, ContactBookViewArgs args, QWidget *parent = nullptr);
    ~ContactBookView() override;

    void render(const ContactBookState &state);

    const ContactBookViewArgs &args() const { return m_args; }
    SearchTextController *searchController() const { return m_controller; }
    ContactBookTabsView *tabsView() const { return m_tabs; }
    ErrorPage *errorPage() const { return m_error; }
    bool showsLoading() const;

private:
    void build();

    ContactBookViewArgs m_args;
    ContactBookEventSink m_send;
    CallActions *m_calls;
    QPointer<SearchTextController> m_controller;
    std::optional<ContactBookState> m_previous;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    ErrorPage *m_error = nullptr;
    ContactBookTabsView *m_tabs = nullptr;
};

} // namespace telvana
