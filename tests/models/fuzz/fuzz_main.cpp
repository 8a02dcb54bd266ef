// libFuzzer target over the records' fromJson entry points.
//
// The first input byte picks the entry (entries sorted by name), the rest is
// the entry's input. With TELVANA_FUZZ_ENTRY=<name> the whole input goes to
// that entry: the test script uses it to seed the corpus and to replay the
// saved regressions of tests/models/fuzz/regressions/<name>/.

#include "fuzz_registry.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace telvana::fuzz
{

namespace
{
std::map<std::string, Entry> &entries()
{
    static std::map<std::string, Entry> all;
    return all;
}

const Entry *fixedEntry = nullptr;
} // namespace

Registrar::Registrar(const char *name, Entry entry)
{
    if (!entries().emplace(name, std::move(entry)).second) {
        std::fprintf(stderr, "fuzz entry registered twice: %s\n", name);
        std::abort();
    }
}

Entry jsonEntry(std::function<void(const Json &)> read)
{
    return [read = std::move(read)](const std::string &input) { read(json::parse(input)); };
}

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace telvana::fuzz

using namespace telvana;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static int qtArgc = 1;
    static char qtName[] = "fuzz_models";
    static char *qtArgv[] = { qtName, nullptr };
    static QCoreApplication app(qtArgc, qtArgv);

    if (const char *name = std::getenv("TELVANA_FUZZ_ENTRY")) {
        auto it = fuzz::entries().find(name);
        if (it == fuzz::entries().end()) {
            std::fprintf(stderr, "no fuzz entry named %s\n", name);
            std::exit(2);
        }
        fuzz::fixedEntry = &it->second;
    }
    if (std::getenv("TELVANA_FUZZ_LIST")) {
        for (const auto &[name, entry] : fuzz::entries())
            std::printf("%s\n", name.c_str());
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::Entry *entry = fuzz::fixedEntry;
    std::string input;
    if (entry) {
        input.assign(reinterpret_cast<const char *>(data), size);
    } else {
        if (size == 0 || fuzz::entries().empty())
            return 0;
        auto it = fuzz::entries().begin();
        std::advance(it, data[0] % fuzz::entries().size());
        entry = &it->second;
        input.assign(reinterpret_cast<const char *>(data + 1), size - 1);
    }
    try {
        (*entry)(input);
    } catch (const json::FormatError &) {
        // Rejected with a clear error: the expected outcome for malformed input.
    }
    return 0;
}
