#pragma once

#include <QWidget>

namespace telvana
{

// A 1-pixel line in 12 % black between list rows, in a space of the
// display-scaled divider height, indented by the tile-title size at the start
// and the large font size at the end.
class ListSeparator : public QWidget
{
    Q_OBJECT
public:
    explicit ListSeparator(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace telvana
