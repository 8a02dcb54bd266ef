#pragma once

#include <QWidget>

class QLabel;

namespace telvana
{

// An empty list or page: the resting mascot (200 wide) above the translated
// text, centred in the available height. The text is a translation key.
class EmptyPage : public QWidget
{
    Q_OBJECT
public:
    explicit EmptyPage(const QString &textKey, QWidget *parent = nullptr);

    QString shownText() const;

private:
    void retranslate();

    QString m_textKey;
    QLabel *m_label;
};

} // namespace telvana
