#pragma once

#include <QList>
#include <QString>
#include <stdexcept>

namespace telvana
{

// The sentences with which an employee asks a client to share contact details.
class RequestPhoneNumberOptions
{
public:
    // "English", "Ukrainian", "Bulgarian", "Russian", in this order.
    static QList<QString> options();

    // The sentence sent for an option; any other text throws std::invalid_argument with
    // the message "Unknown option: " followed by the option.
    static QString getMessage(const QString &option);
};

} // namespace telvana
