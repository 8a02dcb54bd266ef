#pragma once

#include "models/json_read.h"

namespace telvana
{

// The payload of a finished media upload; the last four fields come from "meta".
struct MessengerWSSMediaUploaded {
    QString id; // the media id
    QString dialogId;
    QString eventid;
    QString type; // the media's file type
    QString fileName;
    qint64 size = 0;
    QString mimeType;
    bool thumbnail = false;

    static MessengerWSSMediaUploaded fromJson(const Json &j);
    Json toJson() const;

    bool operator==(const MessengerWSSMediaUploaded &) const = default;
};

} // namespace telvana
