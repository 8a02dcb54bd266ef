#pragma once

// Hostile JSON for the depth checks: documents nested far deeper than any
// answer, as a crafted service or file would send them.

#include <cstddef>
#include <string>
#include <vector>

namespace telvana::test
{

// The nesting depths every path that reads outside JSON is tried with.
inline const std::vector<std::size_t> &hostileDepths()
{
    static const std::vector<std::size_t> depths = { 100000, 1000000 };
    return depths;
}

// "[[[...]]]" nested `levels` deep.
inline std::string nestedArrays(std::size_t levels)
{
    return std::string(levels, '[') + std::string(levels, ']');
}

// {"a":{"a":...{}...}} nested `levels` deep.
inline std::string nestedObjects(std::size_t levels)
{
    std::string text;
    text.reserve(levels * 6 + 2);
    for (std::size_t i = 0; i < levels; ++i)
        text += "{\"a\":";
    text += "{}";
    text.append(levels, '}');
    return text;
}

} // namespace telvana::test
