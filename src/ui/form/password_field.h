#pragma once

#include "ui/form/kit_text_field.h"

class QToolButton;

namespace telvana
{

// The sign-in password: as the user-name field with a lock icon and an eye
// button that shows or hides the text (hidden at first); Enter calls the
// submit handler. At most 120 characters.
class PasswordField : public KitTextField
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 120;

    PasswordField(const QString &hint, const QString &label, int maxLength = kMaxLength, Validator validator = {},
        ChangeHandler onChanged = {}, std::function<void(const QString &)> onSubmitted = {},
        const std::optional<QString> &errorText = std::nullopt, QWidget *parent = nullptr);

    bool isObscured() const { return m_obscure; }
    QToolButton *eyeButton() const { return m_eye; }

private:
    void applyObscure();

    bool m_obscure = true;
    QToolButton *m_eye;
    std::function<void(const QString &)> m_onSubmitted;
};

} // namespace telvana
