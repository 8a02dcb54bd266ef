#pragma once

#include <QWidget>

class QLabel;

namespace telvana
{

// One row of a contact book list: a leading widget, a title (with an
// optional muted suffix) over a grey subtitle, and a trailing widget.
class ContactRowWidget : public QWidget
{
    Q_OBJECT
public:
    ContactRowWidget(QWidget *leading, const QString &title, const QString &titleTooltip, const QString &titleSuffix,
        const QString &subtitle, QWidget *trailing, QWidget *parent = nullptr);

    QString title() const;
    QString titleSuffix() const;
    QString subtitle() const;
    QWidget *leading() const { return m_leading; }
    QWidget *trailing() const { return m_trailing; }

private:
    QWidget *m_leading;
    QWidget *m_trailing;
    QLabel *m_title;
    QLabel *m_suffix;
    QLabel *m_subtitle;
};

} // namespace telvana
