#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace telvana::chat
{

// The counter row of the SMS field: "161/2 SMS", in red with "6 SMS max."
// and an error icon at its far end while the limit is exceeded; "Write
// message" while there is nothing to count.
class SmsInputLabel : public QWidget
{
    Q_OBJECT
public:
    explicit SmsInputLabel(QWidget *parent = nullptr);

    void set(int characterCount, int segmentCount, bool limitExceeded);

    // "<characters>/<segments> SMS".
    static QString counterText(int characterCount, int segmentCount);

    QString text() const;
    bool isExceeded() const { return m_exceeded; }

private:
    QLabel *m_text;
    QWidget *m_icon;
    QLabel *m_limit;
    bool m_exceeded = false;
};

} // namespace telvana::chat
