#pragma once

#include "models/employee.h"
#include "services/helpers/one_shot_timer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

// Makes the timers of the search fields and row buttons; tests hand in their own.
using TimerFactory = std::function<std::unique_ptr<OneShotTimer>()>;

// What the contact book is opened for; each opener sets exactly one.
enum class ContactBookMode { isMain, newCall, transferCall, selectContact, transferDialog };

enum class ContactBookTab { clients, employees, departments };

// The tabs of a mode, in order.
QList<ContactBookTab> contactBookTabs(ContactBookMode mode);
// The tab bar is hidden where a mode has a single list.
bool contactBookShowsTabBar(ContactBookMode mode);
// A search field sends its text (after the pause) only when it is empty or
// holds at least three characters.
bool contactBookSearchDue(const QString &text);

// The button at the end of an employee or department row.
enum class RowButtonKind { call, transfer, transferDialog };
struct RowButtonChoice {
    RowButtonKind kind = RowButtonKind::call;
    bool enabled = true;
    bool operator==(const RowButtonChoice &) const = default;
};
struct RowButtonInput {
    ContactBookMode mode = ContactBookMode::isMain;
    bool disabled = false; // own row, or an offline colleague
    bool activeCallInProgress = false; // an active call exists and is connected
    bool isMe = false;
    std::optional<QString> dialogId;
    std::optional<QString> vrokId;
};
RowButtonChoice contactRowButton(const RowButtonInput &input);

// An employee row is disabled for the signed-in employee (by extension
// number) and for a colleague who is not online.
bool employeeRowDisabled(const Employee &employee, const QString &ownExtensionNumber);

// The one search text of every contact book view and sheet, shared by the
// search fields of all tabs.
class SearchTextController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        Q_EMIT textChanged(text);
    }

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QString m_text;
};

} // namespace telvana
