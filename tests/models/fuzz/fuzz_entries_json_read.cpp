// The strict readers themselves, over arbitrary JSON.
#include "fuzz_registry.h"

using namespace telvana;

namespace
{
const fuzz::Registrar entries[] = {
    { "json_read", fuzz::jsonEntry([](const Json &j) {
         // The values are dropped: a reader that rejects its key ends the entry, so later readers
         // run only when the earlier ones accepted theirs.
         json::optString(j, "s");
         json::optInt(j, "i");
         json::optDouble(j, "d");
         json::optBool(j, "b");
         json::optList<QString>(j, "l", json::stringValue);
         json::reqNested(j, "n", [](const Json &n) { return json::reqInt(n, "i"); });
     }) },
};
} // namespace
