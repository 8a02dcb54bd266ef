/*
 * Checks that version details, read on demand through a callable, are trimmed, joined into
 * identifying texts and published only once loading has succeeded. The tests pass in fixed facts
 * or a throwing lambda, then await ensureInitialized() before they read appInfo() or the composed
 * texts. The facts embedded in the running build are read directly, and AppInfo is checked through
 * its JSON form.
 */
#include "app/app_version.h"
#include "models/app_info.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// The branch carries a leading space and a trailing newline and the commit a trailing newline, so
// the expectations below fail if trimming is lost.
BuildFacts facts()
{
    return BuildFacts { QStringLiteral("Telvana"), QStringLiteral("1.4.2"), QStringLiteral(" release/1.4\n"),
        QStringLiteral("0123456789abcdef\n") };
}

TEST(AppVersion, TrimsTheBuildAssetsAndComposesTheIdentifyingTexts)
{
    AppVersion version(facts);
    // Five empty parts joined by single spaces leave exactly four spaces.
    EXPECT_EQ(version.fullName(), QStringLiteral("    ")); // nothing known yet
    test::waitOrThrow(version.ensureInitialized());
    ASSERT_TRUE(version.appInfo().has_value());
    EXPECT_EQ(version.appInfo()->commit, QStringLiteral("0123456789abcdef"));
    EXPECT_EQ(version.appInfo()->branch, QStringLiteral("release/1.4"));
    EXPECT_EQ(version.appInfo()->platform, QStringLiteral("windows"));
    EXPECT_EQ(version.fullName(), QStringLiteral("windows Telvana 1.4.2 release/1.4 0123456789abcdef"));
    // The SIP texts capitalise the platform and cut the commit to seven characters, so
    // 0123456789abcdef becomes 0123456. fullName() and the HTTP user agent keep both as they are.
    EXPECT_EQ(version.sipFullName(), QStringLiteral("Windows Telvana 1.4.2 release/1.4 0123456"));
    EXPECT_EQ(version.sipUserAgent(), QStringLiteral("JsSIP Windows Telvana 1.4.2 release/1.4 0123456"));
    EXPECT_EQ(version.httpUserAgent(), QStringLiteral("JsSIP windows Telvana 1.4.2 release/1.4 0123456789abcdef"));
    EXPECT_EQ(version.asJson().dump(),
        R"({"name":"Telvana","version":"1.4.2","branch":"release/1.4","commit":"0123456789abcdef","platform":"windows"})");
}

TEST(AppVersion, AShortCommitIsUsedWhole)
{
    // Three characters are fewer than the seven the SIP text keeps, so the cut must return "abc"
    // whole.
    AppVersion version([] { return BuildFacts { "Telvana", "1.0.0", "main", "abc" }; });
    test::waitOrThrow(version.ensureInitialized());
    EXPECT_EQ(version.sipFullName(), QStringLiteral("Windows Telvana 1.0.0 main abc"));
}

TEST(AppVersion, AMissingBuildAssetFailsTheStartAndALaterCallTriesAgain)
{
    bool missing = true;
    // The flag is captured by reference, so changing it below alters what the same AppVersion
    // reads on its next attempt.
    AppVersion version([&missing]() -> BuildFacts {
        if (missing)
            throw std::runtime_error("missing build asset :/assets/git.commit");
        return facts();
    });
    EXPECT_THROW(test::waitOrThrow(version.ensureInitialized()), std::runtime_error);
    // A failed load must leave neither the flag nor partial details behind, or the next call would
    // have no reason to read again.
    EXPECT_FALSE(version.initialized());
    EXPECT_FALSE(version.appInfo().has_value());
    missing = false;
    test::waitOrThrow(version.ensureInitialized());
    EXPECT_TRUE(version.initialized());
}

TEST(AppVersion, ThisBuildCarriesItsBranchAndCommit)
{
    const BuildFacts build = AppVersion::readBuildFacts();
    EXPECT_FALSE(build.name.isEmpty());
    EXPECT_FALSE(build.version.isEmpty());
    // Trimming first matters because an asset holding only a newline would pass a plain isEmpty()
    // check.
    EXPECT_FALSE(build.branch.trimmed().isEmpty());
    EXPECT_FALSE(build.commit.trimmed().isEmpty());
}

TEST(AppInfo, RoundTripsAndNeedsEveryKey)
{
    const AppInfo info { "Telvana", "1.4.2", "main", "0123456789abcdef", "windows" };
    EXPECT_EQ(AppInfo::fromJson(info.toJson()), info);
    EXPECT_EQ(info.toJson().dump(),
        R"({"name":"Telvana","version":"1.4.2","branch":"main","commit":"0123456789abcdef","platform":"windows"})");
    Json withoutCommit = info.toJson();
    withoutCommit.erase("commit");
    EXPECT_THROW(AppInfo::fromJson(withoutCommit), json::FormatError);
    Json numberVersion = info.toJson();
    // The key is present but holds a number, which must be refused just like a missing key.
    numberVersion["version"] = 142;
    EXPECT_THROW(AppInfo::fromJson(numberVersion), json::FormatError);
    AppInfo other = info;
    other.commit = "fedcba";
    EXPECT_NE(other, info);
}

} // namespace
