/*
 * Sets up the outlined base field for a user name, with a leading icon and focus that ends on an
 * outside press.
 */
#include "ui/form/login_field.h"

#include "ui/painting/app_colors.h"

#include <QLineEdit>

namespace telvana
{

LoginField::LoginField(const QString &hint, const QString &label, int /*maxLength*/, Validator validator,
    ChangeHandler onChanged, std::function<void(const QString &)> /*onSubmitted*/,
    const std::optional<QString> &errorText, QWidget *parent)
    : KitTextField(Decoration::Outlined, kMaxLength, parent)
{
    setHint(hint);
    setLabel(label);
    setValidator(std::move(validator));
    setChangeHandler(std::move(onChanged));
    setErrorText(errorText);
    setLeadingIcon(QStringLiteral("person"), 22, QColor::fromRgba(AppColors::darkText));
    setTextStyle(16, AppColors::black85());
    setUnfocusOnOutsideClick(true);
    // Enter acts like Tab: the focus goes to the next widget in the window's focus chain, without
    // running the validator.
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
}

} // namespace telvana
