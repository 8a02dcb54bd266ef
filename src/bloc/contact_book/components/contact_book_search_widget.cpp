/*
 * Keeps one tab's search field in step with the shared search text and sends searches through a
 * debouncer. Typing arrives in changed, which updates the controller first and then schedules the
 * send; clearing arrives in cleared, which sends without delay. Text coming from the controller is
 * written with the line edit's signals blocked, so it does not return as a typed change.
 */
#include "bloc/contact_book/components/contact_book_search_widget.h"

#include "bloc/contact_book/contact_book_modes.h"
#include "services/helpers/debouncer.h"
#include "ui/elements/search.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>

namespace telvana
{

ContactBookSearchWidget::ContactBookSearchWidget(SearchTextController *controller,
    std::function<void(const QString &)> sendSearch, std::function<void()> setSheetState, const TimerFactory &timers,
    QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_sendSearch(std::move(sendSearch))
    , m_setSheetState(std::move(setSheetState))
    , m_debouncer(timers ? std::make_unique<Debouncer>(kDelayMs, timers()) : std::make_unique<Debouncer>(kDelayMs))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_field = new Search([this](const QString &text) { changed(text); }, false, [this] { cleared(); }, true, this);
    layout->addWidget(m_field);
    if (m_controller) {
        m_field->lineEdit()->setText(m_controller->text());
        // Another tab's field changed the shared text.
        connect(m_controller, &SearchTextController::textChanged, this, [this](const QString &text) {
            // The controller also reports this field's own edits; setting the same text again
            // would move the cursor to the end.
            if (m_field->lineEdit()->text() != text) {
                const QSignalBlocker block(m_field->lineEdit());
                m_field->lineEdit()->setText(text);
            }
        });
    }
}

ContactBookSearchWidget::~ContactBookSearchWidget()
{
    m_debouncer->cancel();
}

void ContactBookSearchWidget::changed(const QString &text)
{
    if (m_controller)
        m_controller->setText(text);
    if (contactBookSearchDue(text)) {
        // The delayed call holds copies of the callback and the text, so it reads nothing from
        // this widget when it runs.
        auto send = m_sendSearch;
        m_debouncer->run([send, text] {
            if (send)
                send(text);
        });
    }
    if (m_setSheetState)
        m_setSheetState();
}

void ContactBookSearchWidget::cleared()
{
    // A send still waiting would otherwise deliver the old text after the empty one.
    m_debouncer->cancel();
    {
        const QSignalBlocker block(m_field->lineEdit());
        m_field->lineEdit()->clear();
    }
    if (m_controller)
        m_controller->setText(QString());
    if (m_sendSearch)
        m_sendSearch(QString());
    if (m_setSheetState)
        m_setSheetState();
}

} // namespace telvana
