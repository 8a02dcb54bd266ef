#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace telvana {

// The page of route "/core" as it stands: the signed-in employee and a
// sign-out action. The main page's tabs, dialer and lists take its place.
class CorePage : public QWidget {
    Q_OBJECT
public:
    CorePage(QString employeeName, QString sipName, std::function<void()> signOut, QWidget *parent = nullptr);

    QLabel *employeeLabel() const { return m_employee; }
    QPushButton *signOutButton() const { return m_signOut; }

private:
    QLabel *m_employee = nullptr;
    QPushButton *m_signOut = nullptr;
};

} // namespace telvana
