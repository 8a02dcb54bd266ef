#pragma once

#include <QString>
#include <optional>

namespace telvana
{

// A validated text field's content: the text and whether it is still untouched.
// `Input` provides `static std::optional<Error> validator(const QString &)`.
// Lengths are counted in UTF-16 code units of the text as typed, untrimmed.
template <typename Input, typename Error> struct FormInput {
    QString value;
    bool isPure = true;

    static Input pure(const QString &text = {})
    {
        Input input;
        input.value = text;
        input.isPure = true;
        return input;
    }
    static Input dirty(const QString &text)
    {
        Input input;
        input.value = text;
        input.isPure = false;
        return input;
    }

    // The first failing rule, or nothing.
    std::optional<Error> error() const { return Input::validator(value); }
    bool isValid() const { return !error().has_value(); }

    bool operator==(const FormInput &) const = default;
};

// True when every input is valid.
template <typename... Inputs> bool validateInputs(const Inputs &...inputs)
{
    return (inputs.isValid() && ...);
}

} // namespace telvana
