#pragma once

#include <QWidget>

namespace telvana
{

// A tab without a page yet: the resting mascot and the translated "coming_soon".
class ComingSoon : public QWidget
{
    Q_OBJECT
public:
    explicit ComingSoon(QWidget *parent = nullptr);
};

} // namespace telvana
