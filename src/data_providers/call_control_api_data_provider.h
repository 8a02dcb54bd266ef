#pragma once

#include "data_providers/api_data_provider.h"

namespace telvana
{

// The call-control back-end provider: it has no operations yet; the
// call-control repository holds one with its own client.
class CallControlAPIDataProvider : public APIDataProvider
{
public:
    using APIDataProvider::APIDataProvider;
};

} // namespace telvana
