/*
 * Tests AppDebug, which takes its debug switches from a file of KEY=VALUE lines, and the DotEnv
 * parser. The table test writes such a file, waits for ensureInitialized() and compares five
 * getters with the expected Flags. The other tests cover the shipped asset, skipped lines, the
 * notice and log line of a level change, and the JSON form. The file's values take effect with
 * ensureInitialized() and are given up again by dispose().
 */
#include "app/app_debug.h"
#include "app/dot_env.h"
#include "support/await.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// The defaults are those of a newly created AppDebug, so a row names just what its file changes.
struct Flags {
    DebugLevel level = DebugLevel::none;
    bool encryption = true;
    bool objectIdentity = true;
    bool sipLogs = false;
    std::optional<QString> proxy;
};

struct DebugFileCase {
    const char *name;
    // No file and an empty file are separate cases, though both must give the defaults.
    std::optional<QByteArray> content; // nothing: no file at all
    Flags expected;
};

// Lets gtest print a failing row by its name instead of its raw bytes.
std::ostream &operator<<(std::ostream &out, const DebugFileCase &c)
{
    return out << c.name;
}

class DebugSettingsFile : public ::testing::TestWithParam<DebugFileCase>
{
};

TEST_P(DebugSettingsFile, SetsTheFlags)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/debug.env");
    // The file object ends with this block, which flushes and closes it before AppDebug reads the
    // path.
    if (GetParam().content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*GetParam().content);
    }
    AppDebug debug(path);
    test::waitOrThrow(debug.ensureInitialized());
    EXPECT_TRUE(debug.initialized());
    const Flags &expected = GetParam().expected;
    EXPECT_EQ(debug.debugLevel(), expected.level);
    EXPECT_EQ(debug.localStorageEncryption(), expected.encryption);
    EXPECT_EQ(debug.objectIdentity(), expected.objectIdentity);
    EXPECT_EQ(debug.sipLogs(), expected.sipLogs);
    EXPECT_EQ(debug.debugProxy(), expected.proxy);
}

// Expected whenever the file is absent, unusable or does not switch QOR_DEBUG on.
const Flags kCreation {};
// With QOR_DEBUG on, the other keys count, and an absent one reads as not set. That turns
// objectIdentity from true to false, while encryption stays on because only "false" switches it
// off.
const Flags kAdminOnly { DebugLevel::admin, true, false, false, std::nullopt };

// QOR_DEBUG gates the rest: when it is false, LOCAL_STORAGE_ENCRYPTION=false has no effect. Values
// are read in any letter case and the proxy is lowered, but 1, yes and no are not understood. A
// malformed line costs just itself, whereas bytes that are not UTF-8 discard the whole file, even
// its valid QOR_DEBUG=true.
INSTANTIATE_TEST_SUITE_P(Cases, DebugSettingsFile,
    ::testing::Values(DebugFileCase { "no_file", std::nullopt, kCreation },
        DebugFileCase { "empty_file", QByteArray(""), kCreation },
        DebugFileCase { "blank_lines_only", QByteArray("\n  \n"), kCreation },
        DebugFileCase { "only_qor_debug_upper_case", QByteArray("QOR_DEBUG=TRUE\n"), kAdminOnly },
        DebugFileCase { "qor_debug_false_keeps_encryption",
            QByteArray("QOR_DEBUG=false\nLOCAL_STORAGE_ENCRYPTION=false\n"), kCreation },
        DebugFileCase { "every_key",
            QByteArray("QOR_DEBUG=True\nLOCAL_STORAGE_ENCRYPTION=FALSE\nOBJECT_IDENTITY=true\n"
                       "SIP_LOGS=tRue\nDEBUG_PROXY=HTTP://Proxy.Local:8888\n"),
            Flags { DebugLevel::admin, false, true, true, QStringLiteral("http://proxy.local:8888") } },
        DebugFileCase { "other_values_read_as_not_set",
            QByteArray("QOR_DEBUG=true\nLOCAL_STORAGE_ENCRYPTION=no\nOBJECT_IDENTITY=1\nSIP_LOGS=yes\n"), kAdminOnly },
        DebugFileCase { "comments_quotes_and_export",
            QByteArray("# debug\r\nexport QOR_DEBUG=\"true\"\r\nSIP_LOGS='true' \r\nOBJECT_IDENTITY=true # on\r\n"),
            Flags { DebugLevel::admin, true, true, true, std::nullopt } },
        DebugFileCase {
            "malformed_lines_are_skipped", QByteArray("this is not a setting\n=true\nQOR_DEBUG=true\n"), kAdminOnly },
        DebugFileCase { "not_utf8_is_ignored", QByteArray("QOR_DEBUG=true\n\xff\xfe\x80\n"), kCreation },
        DebugFileCase { "later_line_wins", QByteArray("QOR_DEBUG=true\nQOR_DEBUG=false\n"), kCreation }),
    [](const ::testing::TestParamInfo<DebugFileCase> &info) { return std::string(info.param.name); });

TEST(DebugSettingsAsset, TheShippedFileSwitchesNothingOn)
{
    AppDebug debug; // reads the asset
    test::waitOrThrow(debug.ensureInitialized());
    EXPECT_EQ(debug.debugLevel(), DebugLevel::none);
    EXPECT_TRUE(debug.localStorageEncryption());
    EXPECT_TRUE(debug.objectIdentity());
    // An absent file would give the same values as above, so the asset's existence is checked
    // separately.
    QFile asset(QString::fromLatin1(AppDebug::kDefaultSettingsPath));
    EXPECT_TRUE(asset.exists());
}

TEST(DotEnv, ReportsTheLinesItSkips)
{
    QStringList problems;
    const auto values = DotEnv::parse("A=1\nbroken\n\nB = two words \n", &problems);
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(values->value(QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(values->value(QStringLiteral("B")), QStringLiteral("two words"));
    EXPECT_EQ(problems, QStringList { QStringLiteral("line 2: not KEY=VALUE") });
}

TEST(AppDebug, SetDebugModeNotifiesOnlyOnChange)
{
    AppDebug debug(QStringLiteral("/nonexistent"));
    QSignalSpy spy(&debug, &AppDebug::debugLevelChanged);
    // none is already the level after creation, so this is no change.
    debug.setDebugMode(DebugLevel::none);
    EXPECT_EQ(spy.count(), 0);
    debug.setDebugMode(DebugLevel::user);
    // The repeated level adds no second signal: the count is 1 here and 2 after going back to
    // none.
    debug.setDebugMode(DebugLevel::user);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<DebugLevel>(), DebugLevel::user);
    EXPECT_TRUE(debug.isDebugEnabled());
    debug.setDebugMode(DebugLevel::none);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(debug.isDebugEnabled());
}

// Global because qInstallMessageHandler takes a plain function, which cannot capture a local list.
QStringList g_developerLines;

void collectDeveloperLine(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // The category is a char pointer. Wrapping it in QByteArray compares the text, not the
    // address.
    if (QByteArray(context.category) == "telvana.developer")
        g_developerLines.append(message);
}

TEST(AppDebug, SetDebugModeLogsOnlyAChange)
{
    // The process log has no logger here: its lines go to the developer log.
    QLoggingCategory::setFilterRules(QStringLiteral("telvana.developer.debug=true"));
    // Replaced for the whole process, so it is put back before the first ASSERT, which could
    // otherwise leave the test with the collector still installed.
    const QtMessageHandler previous = qInstallMessageHandler(collectDeveloperLine);
    g_developerLines.clear();
    AppDebug debug(QStringLiteral("/nonexistent"));
    debug.setDebugMode(DebugLevel::admin);
    debug.setDebugMode(DebugLevel::admin);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    ASSERT_EQ(g_developerLines.size(), 1);
    // The number after @ can differ from run to run, so it is matched as digits only.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^AppDebug@\\d+:setDebugMode: admin$")).match(g_developerLines[0]).hasMatch())
        << g_developerLines[0].toStdString();
}

TEST(AppDebug, ToJsonListsThePairsInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/debug.env");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("QOR_DEBUG=true\nLOCAL_STORAGE_ENCRYPTION=false\nDEBUG_PROXY=127.0.0.1:8888\n");
    file.close();
    AppDebug debug(path);
    // The file already holds other values, so this shows that creating the object does not read
    // it. Comparing the dumped text checks the order of the keys too.
    EXPECT_EQ(debug.toJson().dump(),
        R"({"QOR_DEBUG":false,"LOCAL_STORAGE_ENCRYPTION":true,"SIP_LOGS":false,"DEBUG_PROXY":null})");
    test::waitOrThrow(debug.ensureInitialized());
    EXPECT_EQ(debug.toJson().dump(),
        R"({"QOR_DEBUG":true,"LOCAL_STORAGE_ENCRYPTION":false,"SIP_LOGS":false,"DEBUG_PROXY":"127.0.0.1:8888"})");

    // Disposing brings back the values of creation, with the proxy as null again.
    test::waitOrThrow(debug.dispose());
    EXPECT_FALSE(debug.initialized());
    EXPECT_EQ(debug.toJson().dump(),
        R"({"QOR_DEBUG":false,"LOCAL_STORAGE_ENCRYPTION":true,"SIP_LOGS":false,"DEBUG_PROXY":null})");
}

} // namespace
