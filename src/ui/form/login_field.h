#pragma once

#include "ui/form/kit_text_field.h"

namespace telvana
{

// The sign-in user name: outlined, person icon, text size 16, at most 120
// characters; Enter moves to the next field. Texts come translated.
class LoginField : public KitTextField
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 120;

    LoginField(const QString &hint, const QString &label, int maxLength = kMaxLength, Validator validator = {},
        ChangeHandler onChanged = {}, std::function<void(const QString &)> onSubmitted = {},
        const std::optional<QString> &errorText = std::nullopt, QWidget *parent = nullptr);
};

} // namespace telvana
