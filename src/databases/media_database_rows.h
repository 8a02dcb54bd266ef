#pragma once

#include "databases/media_file_data.h"
#include "databases/messenger_media_data.h"
#include "models/json_read.h"

#include <QString>

namespace telvana
{

// The printed forms of the media database's rows: the class name and every field as
// "name: value", separated by ", " (absent values print as null).
QString toString(const MessengerMediaData &row);
QString toString(const MediaFileData &row, const char *className = "MediaFileData");

// The JSON forms, keyed by the field names; date-times as ISO 8601 text.
Json toJson(const MessengerMediaData &row);
Json toJson(const MediaFileData &row);

} // namespace telvana
