#pragma once

#include "data_providers/store_data_provider.h"

namespace telvana
{

// The registry's handle on the local store; it adds nothing of its own.
class RegistryDataProvider : public StoreDataProvider
{
public:
    using StoreDataProvider::StoreDataProvider;
};

} // namespace telvana
