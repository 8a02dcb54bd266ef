#pragma once

#include <chrono>
#include <functional>

class QWidget;

namespace telvana
{

// Start-up work that the first frame does not need: `work` runs once, right
// after `widget` (or a widget inside it) has painted its first frame, or after
// `latest` when no frame comes (a window that is never exposed), whichever is
// first. Nothing runs when the widget is destroyed before.
void afterFirstPaint(
    QWidget &widget, std::function<void()> work, std::chrono::milliseconds latest = std::chrono::milliseconds(1000));

} // namespace telvana
