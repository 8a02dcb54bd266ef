/*
 * Fills a PopupDialog with a fixed picture and the caller's texts and action.
 */
#include "ui/widgets/settings/settings_dialog.h"

#include "ui/painting/svg_picture.h"

namespace telvana
{

// The base takes buttonText first; as the three texts share a type, a swap would still compile.
SettingsDialog::SettingsDialog(std::function<void()> onPressed, const QString &furtherText, const QString &message,
    const QString &buttonText, QWidget *parent)
    : PopupDialog(new SvgPicture(QStringLiteral("assets/images/settings/settings_gears.svg"), 120, std::nullopt,
                      SvgPicture::Fit::Contain, 120),
        buttonText, furtherText, message, std::move(onPressed), parent)
{
}

} // namespace telvana
