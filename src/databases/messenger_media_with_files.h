#pragma once

#include "databases/media_file_data.h"
#include "databases/messenger_media_data.h"

#include <optional>

namespace telvana
{

// A media row joined with its file row and its thumbnail row.
struct MessengerMediaWithFiles {
    MessengerMediaData media;
    std::optional<MediaFileData> file;
    std::optional<MediaThumbnailData> thumbnail;

    bool operator==(const MessengerMediaWithFiles &) const = default;
};

} // namespace telvana
