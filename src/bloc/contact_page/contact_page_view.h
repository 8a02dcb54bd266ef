#pragma once

#include "models/employee.h"

#include <QFrame>
#include <QTimer>

class QLabel;
class QVBoxLayout;

namespace telvana
{

class CallActions;
class SimplePage;

struct ContactPageArgs {
    Employee employee;
    bool isCurrentUser = false; // the signed-in employee's own page (by extension number)
};

enum class ContactPageRowKind { extension, direction, email };

// The page title's key: "Transfer to", "New call" or "Contact Info".
QString contactPageTitleKey(bool transferCall, bool newCall);
// The title of a direction row's type ("SIP", "EXTERNAL SIP", "PHONE", "UNKNOWN").
QString contactPageDirectionTitleKey(EmployeeContactType type);
// Whether tapping the row acts on its number: the own extension never; a
// direction in the transfer and new-call modes, else when its type is known
// and the page is not the user's own.
bool contactPageRowActs(
    ContactPageRowKind kind, EmployeeContactType type, bool isCurrentUser, bool transferCall, bool newCall);

// One row of the employee page: a title over a value with the whole value as
// tooltip; a click taps it, holding the button long-presses it.
class ContactPageRow : public QFrame
{
    Q_OBJECT
public:
    ContactPageRow(const QString &iconName, const QString &title, const QString &value, const QString &tooltip,
        QWidget *parent = nullptr);

    QString title() const;
    QString value() const;
    void tap() { Q_EMIT tapped(); }
    void longPress() { Q_EMIT longPressed(); }

Q_SIGNALS:
    void tapped();
    void longPressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_value;
    QTimer m_hold;
    bool m_held = false;
};

// One colleague as the contact book listed them: presence, name, extension
// number, directions and e-mail. Calls (or, opened to transfer the current
// call, transfers) to a number through the telephony of its opener.
class ContactPageView : public QWidget
{
    Q_OBJECT
public:
    ContactPageView(
        ContactPageArgs args, CallActions *calls, bool transferCall, bool newCall, QWidget *parent = nullptr);

    // Pushes the page named "ContactPageView" on the context's navigator.
    static ContactPageView *route(
        const ContactPageArgs &args, QWidget *context, CallActions *calls, bool transferCall, bool newCall);

    SimplePage *page() const { return m_page; }
    QList<ContactPageRow *> rows() const { return m_rows; }
    ContactPageRow *extensionRow() const { return m_rows.value(0); }
    ContactPageRow *emailRow() const { return m_emailRow; }

private:
    void onItemTab(const QString &number);
    void copy(const QString &text, const char *notice);

    ContactPageArgs m_args;
    CallActions *m_calls;
    bool m_transferCall;
    bool m_newCall;
    SimplePage *m_page;
    QList<ContactPageRow *> m_rows;
    ContactPageRow *m_emailRow = nullptr;
};

} // namespace telvana
