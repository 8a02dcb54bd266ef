#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace telvana
{

// The time label of a dialog's last message.
class DateTimeHelper
{
public:
    // Today: "HH:mm"; up to six days ago (or in the future): the translated
    // weekday abbreviation ("Mon" ... "Sun"); older: "dd.MM.yyyy". Nothing: "".
    static QString formatLastMessageTime(
        const std::optional<QDateTime> &time, const QDateTime &now = QDateTime::currentDateTime());
};

} // namespace telvana
