#pragma once

#include "ui/form/kit_text_field.h"

namespace telvana
{

// A plain text field for a server's address: label, hint, error text, the
// initial value filled in, text at the medium display-scaled size with line
// height 2.0; at most 253 characters (a host name's limit).
class ServerAddressField : public KitTextField
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 253;

    ServerAddressField(const QString &initialValue, const QString &hint, const QString &label,
        int maxLength = kMaxLength, Validator validator = {}, ChangeHandler onChanged = {},
        const std::optional<QString> &errorText = std::nullopt, QWidget *parent = nullptr);
};

} // namespace telvana
