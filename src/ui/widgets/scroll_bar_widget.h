#pragma once

#include <QScrollArea>

namespace telvana
{

// The child in a scrolling area with an always-visible scrollbar bound to it.
class ScrollBarWidget : public QScrollArea
{
    Q_OBJECT
public:
    explicit ScrollBarWidget(QWidget *child, QWidget *parent = nullptr);
};

} // namespace telvana
