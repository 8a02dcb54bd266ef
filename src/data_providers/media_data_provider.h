#pragma once

#include "data_providers/base_media_data_provider.h"

#include <memory>

namespace telvana
{

// Makes the media transfer provider of this platform (the desktop one).
class MediaDataProvider
{
public:
    static std::unique_ptr<BaseMediaDataProvider> create(MediaDataProviderOptions options = {});
};

} // namespace telvana
