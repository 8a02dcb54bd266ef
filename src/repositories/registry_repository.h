#pragma once

#include "data_providers/registry_data_provider.h"

#include <memory>

namespace telvana
{

// Holds its store provider; it has no operations of its own.
class RegistryRepository
{
public:
    explicit RegistryRepository(std::unique_ptr<RegistryDataProvider> provider)
        : m_provider(std::move(provider))
    {
    }

    RegistryDataProvider &provider() const { return *m_provider; }

private:
    std::unique_ptr<RegistryDataProvider> m_provider;
};

} // namespace telvana
