#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace telvana
{

// A coloured strip across the full width: a white icon, a gap of 10 and the
// translated text in white. The text is a translation key; the strip follows
// language changes.
class TopNotification : public QWidget
{
    Q_OBJECT
public:
    // icon: the name of a kit icon ("phone_link_off", "settings", "mic_off").
    TopNotification(const QString &text, const QString &icon, const QColor &color, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();

    QString m_text;
    QColor m_color;
    QLabel *m_label;
};

} // namespace telvana
