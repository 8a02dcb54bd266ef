#pragma once

#include <QWidget>

class QLabel;

namespace telvana
{

// Nothing is known: the puzzled mascot above the text (shown as given) at the
// medium size in "Roboto", across the full width.
class NoDataView : public QWidget
{
    Q_OBJECT
public:
    explicit NoDataView(const QString &text, QWidget *parent = nullptr);

    QString shownText() const;

private:
    QLabel *m_label;
};

} // namespace telvana
