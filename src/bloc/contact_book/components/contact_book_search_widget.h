#pragma once

#include "bloc/contact_book/contact_book_modes.h"
#include "ui/buttons/tile/tile_buttons.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace telvana
{

class Debouncer;
class Search;
class SearchTextController;

// The search field of a contact book tab over the shared search text: a
// change that is empty or has at least three characters sends the text after
// a pause of 750 ms (only the last change of a burst is sent); shorter texts
// schedule nothing and withdraw nothing. The clear icon sends the empty search
// at once. The enclosing sheet's rebuild callback runs after every change and
// after clearing.
class ContactBookSearchWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDelayMs = 750;

    ContactBookSearchWidget(SearchTextController *controller, std::function<void(const QString &)> sendSearch,
        std::function<void()> setSheetState, const TimerFactory &timers, QWidget *parent = nullptr);
    ~ContactBookSearchWidget() override;

    Search *field() const { return m_field; }

private:
    void changed(const QString &text);
    void cleared();

    QPointer<SearchTextController> m_controller;
    std::function<void(const QString &)> m_sendSearch;
    std::function<void()> m_setSheetState;
    std::unique_ptr<Debouncer> m_debouncer;
    Search *m_field;
};

} // namespace telvana
