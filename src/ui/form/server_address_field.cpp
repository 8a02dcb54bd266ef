/*
 * Sets up the underlined base field for an address, with its text size supplied by a display-size
 * callback.
 */
#include "ui/form/server_address_field.h"

#include "ui/painting/app_colors.h"
#include "ui/painting/display_metrics.h"
#include "ui/painting/styles.h"

namespace telvana
{

ServerAddressField::ServerAddressField(const QString &initialValue, const QString &hint, const QString &label,
    int /*maxLength*/, Validator validator, ChangeHandler onChanged, const std::optional<QString> &errorText,
    QWidget *parent)
    : KitTextField(Decoration::Underlined, kMaxLength, parent)
{
    // Filled in before the handlers are set; setText() also emits no textEdited, so the initial
    // value triggers neither onChanged nor the validator.
    setText(initialValue);
    setHint(hint);
    setLabel(label);
    setValidator(std::move(validator));
    setChangeHandler(std::move(onChanged));
    setErrorText(errorText);
    followDisplaySize(this, [this] { setTextStyle(styles::getFontSizeMedium(), AppColors::black85(), 2.0); });
}

} // namespace telvana
