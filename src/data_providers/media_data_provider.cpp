/*
 * Builds the media transfer provider by moving the options into a DesktopMediaDataProvider,
 * returned through its base type.
 */
#include "data_providers/media_data_provider.h"

#include "data_providers/desktop_media_data_provider.h"

namespace telvana
{

std::unique_ptr<BaseMediaDataProvider> MediaDataProvider::create(MediaDataProviderOptions options)
{
    return std::make_unique<DesktopMediaDataProvider>(std::move(options));
}

} // namespace telvana
