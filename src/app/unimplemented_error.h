#pragma once

#include <stdexcept>

namespace telvana
{

// An operation the running platform does not implement.
class UnimplementedError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

} // namespace telvana
