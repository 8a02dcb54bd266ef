#pragma once

#include <QWidget>

namespace telvana
{

// The placeholder picture of a user without a photo: 20 by 20 in a circle,
// with 6 of space around it.
class DummyIcon : public QWidget
{
    Q_OBJECT
public:
    explicit DummyIcon(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace telvana
