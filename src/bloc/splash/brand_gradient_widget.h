#pragma once

#include <QWidget>

namespace telvana
{

// The diagonal green-and-white brand gradient over the whole widget; children
// are laid out over it.
class BrandGradientWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BrandGradientWidget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace telvana
