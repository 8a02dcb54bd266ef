#pragma once

#include <QString>
#include <exception>

namespace telvana
{

// An error text for the user (a translation key the view translates) and
// whether the view appends a link to the service's support page after it.
struct TranslatableError {
    QString message;
    bool hasSupportLink = false;

    bool operator==(const TranslatableError &) const = default;

    // Looks the failure's text form up in ErrorMapper's table; a text that is
    // not there becomes the message itself, without the support link.
    static TranslatableError getErrorByException(const QString &textForm);
    static TranslatableError getErrorByException(const std::exception &error);
    static TranslatableError getErrorByException(std::exception_ptr error);
};

} // namespace telvana
