#pragma once

#include <QFrame>

class QLabel;

namespace telvana
{

// The green strip under the app bar naming the project number the dialog's
// SMS go out from: "Sent to: <number>".
class SmsNumberBottomWidget : public QFrame
{
    Q_OBJECT
public:
    explicit SmsNumberBottomWidget(const QString &smsNumber, QWidget *parent = nullptr);
    QString text() const;

private:
    QLabel *m_text;
};

} // namespace telvana
