#pragma once

#include <QString>
#include <exception>

namespace telvana
{

// A failure's own text, for logs and the alerts that show a service's message
// as it came: a service failure's message, else the exception's text.
QString failureMessageText(std::exception_ptr failure);

} // namespace telvana
