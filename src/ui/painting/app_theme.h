#pragma once

class QApplication;

namespace telvana
{

// The application's light theme: the green primary palette, the "Roboto"
// family for every text without a family of its own, and the text-selection
// colour (red 39, green 106, blue 196 at 50 %). Labels and tool tips show
// plain text unless a screen asks for markup (ui/plain_text_default.h).
class AppTheme
{
public:
    static void apply(QApplication &app);
};

} // namespace telvana
