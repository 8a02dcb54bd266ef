/*
 * Builds a small home tree under TMPDIR, or /tmp when that is unset or empty, and overwrites the
 * process's variables to point into it.
 */
#include "support/test_home.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace telvana::test
{

void isolateHome()
{
    const char *keep = std::getenv("TELVANA_TEST_KEEP_HOME");
    if (keep && std::string(keep) == "1")
        return;
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/telvana-test-XXXXXX";
    // mkdtemp replaces the X's in place, so from here on the pattern holds the real folder name.
    if (!mkdtemp(pattern.data()))
        return;
    const std::string home = pattern;
    setenv("HOME", home.c_str(), 1);
    // mkdir makes one level at a time, so /.local has to come before /.local/share.
    for (const char *sub : { "/.local", "/.local/share", "/.config", "/.cache", "/Documents", "/Downloads", "/run" })
        mkdir((home + sub).c_str(), 0700);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    setenv("XDG_DOWNLOAD_DIR", (home + "/Downloads").c_str(), 1);
    if (!std::getenv("XDG_RUNTIME_DIR"))
        setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
}

} // namespace telvana::test
