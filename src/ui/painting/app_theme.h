#pragma once

#include <QString>

class QApplication;

namespace telvana
{

// The application's light theme: the green primary palette, the "Roboto"
// family for every text without a family of its own, and the text-selection
// colour (red 39, green 106, blue 196 at 50 %). Labels and tool tips show
// plain text unless a screen asks for markup (ui/plain_text_default.h).
// One application style sheet draws, in the brand, the controls the kit does
// not draw itself: scroll bars (thin, without arrow buttons), combo boxes,
// sliders, check boxes, radio buttons and progress bars; each such control
// gets it when it is first polished.
class AppTheme
{
public:
    static void apply(QApplication &app);
    static QString styleSheet();
};

} // namespace telvana
