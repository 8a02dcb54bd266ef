#pragma once

// Entry points of the records' fuzz target.
//
// Every fuzz_entries_*.cpp in this folder registers its entry points with one
// static Registrar array; the target is built from all of them, so a family of
// records joins the fuzzing by adding one file here.
//
// An entry must either accept its input or reject it with
// telvana::json::FormatError. Any other exception, a crash, a sanitizer report
// or a failed check() is a finding.

#include "models/json_read.h"

#include <functional>
#include <string>

namespace telvana::fuzz
{

using Entry = std::function<void(const std::string &input)>;

struct Registrar {
    Registrar(const char *name, Entry entry);
};

// An entry that decodes its input as JSON before handing it over; input that
// is not JSON is rejected like any other malformed answer.
Entry jsonEntry(std::function<void(const Json &)> read);

// A finding that is not a crash by itself (e.g. a broken round trip).
void check(bool condition, const char *what);

// Reads the value, then checks that its JSON form reads back to an equal value.
template <typename T> void roundTrip(const Json &j)
{
    const T value = T::fromJson(j);
    const Json written = value.toJson();
    check(T::fromJson(written) == value, "fromJson(toJson()) differs");
}

} // namespace telvana::fuzz
