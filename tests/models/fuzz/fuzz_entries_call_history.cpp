// The call list and the missed-call report, row by row and as whole answers.
#include "fuzz_registry.h"
#include "models/missed_call.h"
#include "models/my_call.h"

using namespace telvana;

namespace
{
const fuzz::Registrar entries[] = {
    { "my_call_list", fuzz::jsonEntry([](const Json &j) {
         for (const MyCall &call : json::readList<MyCall>(j, MyCall::fromJson)) {
             call.getCallTime();
             call.getCallerNumber();
         }
     }) },
    { "missed_call_list", fuzz::jsonEntry([](const Json &j) {
         for (const MissedCall &call : json::readList<MissedCall>(j, MissedCall::fromJson))
             call.getCallTime();
     }) },
};
} // namespace
