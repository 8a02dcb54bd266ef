/*
 * Checks how the settings tree is read from JSON, written back, packed as base64 text and copied.
 * Many tests take the golden tree, change one value at a JSON pointer and look at what
 * Settings::fromJson makes of it: a default for that key, or a FormatError carrying the key's
 * path. The parameterised suites hold such cases as tables. Settings::fromBase64 follows another
 * rule: where fromJson throws, it returns the whole default tree. The copy tests fix which state
 * is shared: the power-dialer branch is one object behind a pointer, so a change through one tree
 * shows in its copies.
 */
#include "models/fixture_files.h"
#include "models/json_edit.h"
#include "models/settings.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace telvana;
using telvana::test::edited;
using telvana::test::removed;

namespace
{

// Parses the file anew at each call and returns the tree by value, so no test can see another's
// edits.
Json golden()
{
    return test::serviceFixture("settings.json");
}

TEST(SettingsJson, GoldenTreeRoundTripsByteForByte)
{
    // Kept as raw text because the comparison is on bytes: key order, number form, indent and the
    // final newline all count.
    const std::string text = test::serviceFixtureText("settings.json");
    const Settings settings = Settings::fromJson(json::parse(text));
    EXPECT_EQ(test::fixtureForm(settings.toJson()), text);

    // A round trip alone would also pass if reader and writer mixed up two keys in the same way,
    // so some fields are checked against the values in the file.
    EXPECT_EQ(settings.applicationSettings.lang, "uk");
    EXPECT_EQ(settings.applicationSettings.appHeight, 760.5);
    EXPECT_EQ(settings.voIPSettings.turnMode, TurnMode::relay);
    // ASSERT stops the test here when the device is absent; the next check dereferences the
    // optional.
    ASSERT_TRUE(settings.notificationsAndSoundsSettings.audioInput.has_value());
    EXPECT_EQ(settings.notificationsAndSoundsSettings.audioInput->type, AudioDeviceType::input);
    EXPECT_FALSE(settings.notificationsAndSoundsSettings.audioOutput.has_value());
    // Has to stop the test on an empty list, because accounts[0] is read next.
    ASSERT_EQ(settings.accountsSettings.accounts.size(), 1);
    EXPECT_EQ(settings.accountsSettings.accounts[0].host, "Acme Logistics");
    EXPECT_EQ(settings.powerDialerSettings->timeoutBetweenCalls, "120");
    // The second read makes its own power-dialer object, so this holds only while Settings
    // compares that branch by value and not by pointer.
    EXPECT_EQ(Settings::fromJson(settings.toJson()), settings);
}

TEST(SettingsJson, DefaultTreeRoundTripsAndWritesFractionNumbers)
{
    const Settings defaults = Settings::defaultState();
    // The default tree must itself hold every key that fromJson insists on; a default left out by
    // the writer would make this read throw.
    EXPECT_EQ(Settings::fromJson(defaults.toJson()), defaults);
    EXPECT_EQ(Settings::fromBase64(defaults.toBase64()), defaults);

    // Searches the printed text because 100 and 100.0 compare equal as Json values; only the text
    // shows that the fraction was written.
    const std::string text = defaults.toJson().dump();
    EXPECT_NE(text.find("\"ringtoneVolumeLevel\":100.0"), std::string::npos) << text;
    EXPECT_NE(text.find("\"appWidth\":400.0,\"appHeight\":710.0"), std::string::npos) << text;
    // Devices that are not set are written as null; their keys are not left out.
    EXPECT_NE(text.find("\"audioInput\":null,\"audioOutput\":null"), std::string::npos) << text;
    EXPECT_NE(text.find("\"timeoutBetweenCalls\":\"60\",\"dialingDuration\":\"30\""), std::string::npos) << text;
}

// The expected order is not alphabetical, so it holds only while Json keeps the order of insertion
// and toJson adds the branches in this sequence.
TEST(SettingsJson, BranchesAreWrittenInTheirOrder)
{
    std::vector<std::string> keys;
    const Json written = Settings::defaultState().toJson();
    for (const auto &[key, value] : written.items())
        keys.push_back(key);
    // Comparing whole vectors catches a lost, added or moved branch alike; a new branch in toJson
    // needs its place in this list.
    EXPECT_EQ(keys,
        (std::vector<std::string> { "accountsSettings", "applicationSettings", "notificationsAndSoundsSettings",
            "vistrelSettings", "callHistorySettings", "voIPSettings", "powerDialerSettings", "debugSettings",
            "mediaSettings", "hotkeysSettings" }));
}

TEST(SettingsJson, WholeNumbersWhereFractionsAreStoredAreReadAndWrittenBackWithAFraction)
{
    // Json(100) is an integer value, not 100.0. The edits are chained: the second works on the
    // result of the first, so both numbers are whole in the tree that is read.
    Json j = edited(golden(), "/notificationsAndSoundsSettings/ringtoneVolumeLevel", Json(100));
    j = edited(j, "/applicationSettings/appWidth", Json(500));
    const Settings settings = Settings::fromJson(j);
    EXPECT_EQ(settings.notificationsAndSoundsSettings.ringtoneVolumeLevel, 100.0);
    EXPECT_EQ(settings.applicationSettings.appWidth, 500.0);
    const std::string text = settings.toJson().dump();
    // The field is a floating-point number once read, so the integer 100 comes back as 100.0; the
    // original spelling is not kept.
    EXPECT_NE(text.find("\"ringtoneVolumeLevel\":100.0"), std::string::npos);
    EXPECT_NE(text.find("\"appWidth\":500.0"), std::string::npos);
    // The accounts in the tree survive with it.
    EXPECT_EQ(settings.accountsSettings.accounts.size(), 1);
}

// One edit of the golden tree and the test its result must pass. The check is a function because
// each row looks at a different field.
struct OptionalCase {
    // Becomes the suffix of the test's name, so it must be unique in its table and made of
    // characters GoogleTest accepts in names.
    const char *name;
    // JSON pointer to the edited value, with steps split by slashes, as in /voIPSettings/turnMode.
    std::string pointer;
    std::optional<Json> value; // nothing: key removed
    std::function<bool(const Settings &)> check;
};

// Covers keys that may be absent: reading succeeds and the field takes its default.
class SettingsOptionalKeys : public ::testing::TestWithParam<OptionalCase>
{
};

TEST_P(SettingsOptionalKeys, MissingOrNullGivesTheDefault)
{
    const auto &c = GetParam();
    // Only one place differs from the golden tree, so a wrong result can be traced to that key. An
    // exception from fromJson fails the case as well.
    const Settings settings = Settings::fromJson(edited(golden(), c.pointer, c.value));
    EXPECT_TRUE(c.check(settings));
}

// A present key whose value is null. It has to be a Json: an empty optional would take the key
// out, which is what `removed` is for.
const Json null = Json(nullptr);

// Defaults apply at two levels: a whole branch may be absent, or one key within it. Turn mode has
// a third way in: text other than "relay", such as "RELAY" or "tcp", reads as all. Text only,
// though: the number 1 at the same key is an error in the table of required keys.
INSTANTIATE_TEST_SUITE_P(Table, SettingsOptionalKeys,
    ::testing::Values(OptionalCase { "powerDialerMissing", "/powerDialerSettings", removed,
                          [](const Settings &s) { return *s.powerDialerSettings == PowerDialerSettings {}; } },
        OptionalCase { "powerDialerNull", "/powerDialerSettings", null,
            [](const Settings &s) {
                // A null branch still yields a power-dialer object, filled with the defaults, so
                // the pointer can be followed without a check.
                return s.powerDialerSettings->timeoutBetweenCalls == "60"
                    && s.powerDialerSettings->dialingDuration == "30" && !s.powerDialerSettings->isPriority;
            } },
        OptionalCase { "powerDialerTimeoutNull", "/powerDialerSettings/timeoutBetweenCalls", null,
            [](const Settings &s) {
                // Only the null key falls back, from the golden 120 to 60; its neighbour keeps the
                // golden 45 and not the default 30.
                return s.powerDialerSettings->timeoutBetweenCalls == "60"
                    && s.powerDialerSettings->dialingDuration == "45";
            } },
        OptionalCase { "powerDialerDurationMissing", "/powerDialerSettings/dialingDuration", removed,
            [](const Settings &s) { return s.powerDialerSettings->dialingDuration == "30"; } },
        OptionalCase { "debugMissing", "/debugSettings", removed,
            [](const Settings &s) { return s.debugSettings.registrationServer.isEmpty(); } },
        OptionalCase { "debugNull", "/debugSettings", null,
            [](const Settings &s) { return s.debugSettings.registrationServer.isEmpty(); } },
        OptionalCase { "mediaMissing", "/mediaSettings", removed,
            [](const Settings &s) { return s.mediaSettings.allowCellular; } },
        OptionalCase {
            "mediaNull", "/mediaSettings", null, [](const Settings &s) { return s.mediaSettings.allowCellular; } },
        OptionalCase { "allowCellularMissing", "/mediaSettings/allowCellular", removed,
            [](const Settings &s) { return s.mediaSettings.allowCellular; } },
        OptionalCase { "appWidthMissing", "/applicationSettings/appWidth", removed,
            [](const Settings &s) { return s.applicationSettings.appWidth == 400.0; } },
        OptionalCase { "appHeightNull", "/applicationSettings/appHeight", null,
            [](const Settings &s) { return s.applicationSettings.appHeight == 710.0; } },
        OptionalCase { "callSoundMissing", "/notificationsAndSoundsSettings/isCallSoundNotificationEnabled", removed,
            [](const Settings &s) { return s.notificationsAndSoundsSettings.isCallSoundNotificationEnabled; } },
        OptionalCase { "audioInputMissing", "/notificationsAndSoundsSettings/audioInput", removed,
            [](const Settings &s) { return !s.notificationsAndSoundsSettings.audioInput; } },
        OptionalCase { "audioInputTypeMissing", "/notificationsAndSoundsSettings/audioInput/type", removed,
            [](const Settings &s) {
                // The device itself is kept and only its type becomes unknown. Were the whole
                // device dropped, this would dereference an empty optional.
                return s.notificationsAndSoundsSettings.audioInput->type == AudioDeviceType::unknown;
            } },
        OptionalCase { "useTurnMissing", "/voIPSettings/useTurn", removed,
            [](const Settings &s) { return !s.voIPSettings.useTurn; } },
        OptionalCase { "turnModeNull", "/voIPSettings/turnMode", null,
            [](const Settings &s) { return s.voIPSettings.turnMode == TurnMode::all; } },
        OptionalCase { "turnModeCapitals", "/voIPSettings/turnMode", Json("RELAY"),
            [](const Settings &s) { return s.voIPSettings.turnMode == TurnMode::all; } },
        OptionalCase { "turnModeOther", "/voIPSettings/turnMode", Json("tcp"),
            [](const Settings &s) { return s.voIPSettings.turnMode == TurnMode::all; } },
        OptionalCase { "acceptHotkeyMissing", "/hotkeysSettings/isAcceptCallEnabled", removed,
            [](const Settings &s) { return !s.hotkeysSettings.isAcceptCallEnabled; } }),
    [](const auto &info) { return std::string(info.param.name); });

// One edit that must make the read fail. The edit is a pointer with slashes, while the error's
// path uses dots and brackets: /accountsSettings/accounts/0/kongAuthKey is reported as
// accountsSettings.accounts[0].kongAuthKey.
struct FailureCase {
    const char *name;
    std::string pointer;
    std::optional<Json> value;
    std::string expectedPath; // the error names this key path
};

// Covers required keys that are absent or null, and values of the wrong type or range, at optional
// keys too.
class SettingsRequiredKeys : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(SettingsRequiredKeys, FailTheWholeTreeNamingTheKey)
{
    const auto &c = GetParam();
    const Json broken = edited(golden(), c.pointer, c.value);
    try {
        Settings::fromJson(broken);
        // Reached only when nothing was thrown. FAIL also leaves the test, so the base64 check
        // below runs only for trees that fromJson refused.
        FAIL() << "read a broken tree";
    } catch (const json::FormatError &e) {
        // Compares the path alone; the full message is printed on a mismatch but its wording is
        // not fixed here.
        EXPECT_EQ(e.path(), c.expectedPath) << e.what();
    }
    // The cloud reader turns the same failure into the defaults.
    const std::string text = broken.dump();
    // Base64 text is plain ASCII, so the Latin-1 conversion loses nothing.
    const QString base64 = QString::fromLatin1(QByteArray::fromStdString(text).toBase64());
    // A single bad key discards the whole tree: the golden account is gone too, although most rows
    // leave it untouched.
    EXPECT_EQ(Settings::fromBase64(base64), Settings::defaultState());
}

// Being optional does not make a key lenient about types: appWidth may be missing, but the text
// "400.0" is refused, as are "yes" for a switch and 60 for a timeout stored as text. The debug
// branch may be absent as a whole, yet once present it must hold registrationServer. The older
// hotkey isDeclineCallEnabled is still checked for its type.
INSTANTIATE_TEST_SUITE_P(Table, SettingsRequiredKeys,
    ::testing::Values(FailureCase { "hotkeysMissing", "/hotkeysSettings", removed, "hotkeysSettings" },
        FailureCase { "accountsNull", "/accountsSettings", null, "accountsSettings" },
        FailureCase { "accountsNotAList", "/accountsSettings/accounts", Json::object(), "accountsSettings.accounts" },
        FailureCase { "accountWithoutKongAuthKey", "/accountsSettings/accounts/0/kongAuthKey", removed,
            "accountsSettings.accounts[0].kongAuthKey" },
        FailureCase { "accountNotAnObject", "/accountsSettings/accounts/0", Json("x"), "accountsSettings.accounts[0]" },
        FailureCase { "langNull", "/applicationSettings/lang", null, "applicationSettings.lang" },
        FailureCase {
            "alwaysOnTopText", "/applicationSettings/alwaysOnTop", Json("true"), "applicationSettings.alwaysOnTop" },
        FailureCase { "appWidthText", "/applicationSettings/appWidth", Json("400.0"), "applicationSettings.appWidth" },
        FailureCase { "volumeMissing", "/notificationsAndSoundsSettings/ringtoneVolumeLevel", removed,
            "notificationsAndSoundsSettings.ringtoneVolumeLevel" },
        FailureCase { "volumeText", "/notificationsAndSoundsSettings/ringtoneVolumeLevel", Json("100"),
            "notificationsAndSoundsSettings.ringtoneVolumeLevel" },
        FailureCase { "pushSwitchNull", "/notificationsAndSoundsSettings/isMessengerPushNotificationEnabled", null,
            "notificationsAndSoundsSettings.isMessengerPushNotificationEnabled" },
        FailureCase { "audioDeviceTypeOutOfRange", "/notificationsAndSoundsSettings/audioInput/type", Json(3),
            "notificationsAndSoundsSettings.audioInput.type" },
        FailureCase { "audioDeviceNotAnObject", "/notificationsAndSoundsSettings/audioOutput", Json("speaker"),
            "notificationsAndSoundsSettings.audioOutput" },
        FailureCase { "periodAsNumber", "/vistrelSettings/periodInDays", Json(7), "vistrelSettings.periodInDays" },
        FailureCase { "vistrelFlagMissing", "/vistrelSettings/enabledGeneralInfo", removed,
            "vistrelSettings.enabledGeneralInfo" },
        FailureCase {
            "callsLimitMissing", "/callHistorySettings/callsLimit", removed, "callHistorySettings.callsLimit" },
        FailureCase { "declineInboundNull", "/voIPSettings/declineInbound", null, "voIPSettings.declineInbound" },
        FailureCase { "stunServerMissing", "/voIPSettings/userSTUNServer", removed, "voIPSettings.userSTUNServer" },
        FailureCase { "turnModeNumber", "/voIPSettings/turnMode", Json(1), "voIPSettings.turnMode" },
        FailureCase {
            "isPriorityText", "/powerDialerSettings/isPriority", Json("yes"), "powerDialerSettings.isPriority" },
        FailureCase { "timeoutAsNumber", "/powerDialerSettings/timeoutBetweenCalls", Json(60),
            "powerDialerSettings.timeoutBetweenCalls" },
        FailureCase { "debugBranchWithoutServer", "/debugSettings/registrationServer", removed,
            "debugSettings.registrationServer" },
        FailureCase { "allowCellularNumber", "/mediaSettings/allowCellular", Json(1), "mediaSettings.allowCellular" },
        FailureCase { "olderHotkeyText", "/hotkeysSettings/isDeclineCallEnabled", Json("true"),
            "hotkeysSettings.isDeclineCallEnabled" }),
    [](const auto &info) { return std::string(info.param.name); });

// The JSON of the hotkeys branch alone, and the value the merged decline-or-end switch must get
// from it.
struct HotkeyCase {
    const char *json;
    bool declineEnd;
};

class OlderHotkeys : public ::testing::TestWithParam<HotkeyCase>
{
};

TEST_P(OlderHotkeys, ReadIntoTheDeclineOrEndHotkey)
{
    const HotkeysSettings hotkeys = HotkeysSettings::fromJson(json::parse(std::string(GetParam().json)));
    EXPECT_EQ(hotkeys.isDeclineEndCallEnabled, GetParam().declineEnd);
    // Writing gives just the two current keys. The older ones are not carried along, so after one
    // read and write the merged value is the only record of them.
    EXPECT_EQ(hotkeys.toJson().dump(),
        std::string("{\"isAcceptCallEnabled\":false,\"isDeclineEndCallEnabled\":")
            + (GetParam().declineEnd ? "true" : "false") + "}");
}

// A true or false under the merged key wins, so false there beats an older true. If it is missing
// or null, the older keys decide and one true is enough: decline true with end false gives true.
// With no key at all the result is false.
INSTANTIATE_TEST_SUITE_P(Table, OlderHotkeys,
    ::testing::Values(HotkeyCase { R"({"isDeclineCallEnabled": true, "isEndCallEnabled": false})", true },
        HotkeyCase { R"({"isEndCallEnabled": true})", true },
        HotkeyCase { R"({"isDeclineCallEnabled": false, "isEndCallEnabled": null})", false },
        HotkeyCase { R"({})", false },
        HotkeyCase { R"({"isDeclineEndCallEnabled": false, "isDeclineCallEnabled": true})", false },
        HotkeyCase { R"({"isDeclineEndCallEnabled": null, "isDeclineCallEnabled": true})", true }));

TEST(SettingsCloudForm, IsStandardBase64OfTheCompactJsonText)
{
    const Settings settings = Settings::fromJson(golden());
    const QString cloud = settings.toBase64();
    const QByteArray decoded = QByteArray::fromBase64(cloud.toLatin1());
    // The golden tree holds every key in the written order, so its compact dump equals the decoded
    // text exactly.
    EXPECT_EQ(decoded.toStdString(), golden().dump());
    EXPECT_EQ(Settings::fromBase64(cloud), settings);
    // Those two characters belong to the URL-safe alphabet. The decoder above uses the standard
    // one, as must any other reader of this text.
    EXPECT_FALSE(cloud.contains('-') || cloud.contains('_'));
}

// A cloud text that cannot give a tree; an empty optional means there is no text at all, as
// against an empty string.
struct CorruptCloudCase {
    const char *name;
    std::optional<QString> text;
};

class SettingsCorruptCloudForm : public ::testing::TestWithParam<CorruptCloudCase>
{
};

TEST_P(SettingsCorruptCloudForm, GivesTheDefaults)
{
    // fromBase64 has to absorb the failure itself: an exception escaping it would fail the case.
    EXPECT_EQ(Settings::fromBase64(GetParam().text), Settings::defaultState());
}

// For rows whose base64 is valid and whose content is what breaks.
QString base64Of(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// The rows fail at different stages: no text, bad base64, bytes that are not JSON, and JSON that
// is not a settings tree. "truncated" keeps 40 characters, ten full groups of four, so it decodes
// cleanly to 30 bytes and breaks off inside the JSON. "emptyObject" parses but lacks the required
// branches. The bytes ff and fe never occur in UTF-8, and 1e999 is beyond the range of a double.
INSTANTIATE_TEST_SUITE_P(Table, SettingsCorruptCloudForm,
    ::testing::Values(CorruptCloudCase { "nothing", std::nullopt }, CorruptCloudCase { "empty", QString() },
        CorruptCloudCase { "notBase64", QStringLiteral("this is *not* base64!") },
        CorruptCloudCase { "nonLatinCharacters", QStringLiteral("eyJh\u0436\u0436==") },
        CorruptCloudCase {
            "truncated", base64Of(QByteArray::fromStdString(Settings::defaultState().toJson().dump())).left(40) },
        CorruptCloudCase { "jsonList", base64Of("[1,2,3]") }, CorruptCloudCase { "emptyObject", base64Of("{}") },
        CorruptCloudCase { "notUtf8", base64Of("{\"accountsSettings\":\"\xff\xfe\"}") },
        CorruptCloudCase { "hugeNumber", base64Of("{\"x\": 1e999}") }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SettingsCopies, ShareOnePowerDialerBranchAndCompareItByValue)
{
    Settings first = Settings::fromJson(golden());
    Settings second = first;
    second.voIPSettings.useTurn = false;
    // Compares the two pointers, not the values behind them: copying Settings copies the pointer.
    ASSERT_EQ(first.powerDialerSettings, second.powerDialerSettings);
    second.powerDialerSettings->isPriority = false;
    EXPECT_FALSE(first.powerDialerSettings->isPriority);

    // A fresh read makes its own branch; equality looks at the values.
    const Settings reread = Settings::fromJson(golden());
    // Two pointers again, so this says that each read allocates its own object, whatever values it
    // holds.
    EXPECT_NE(reread.powerDialerSettings, first.powerDialerSettings);
    Settings third = reread;
    // Gives `third` a separate object with equal values. Without it the change to dialingDuration
    // below would reach `reread` too, and the two trees would stay equal.
    third.powerDialerSettings = std::make_shared<PowerDialerSettings>(*reread.powerDialerSettings);
    EXPECT_EQ(third, reread);
    third.powerDialerSettings->dialingDuration = "20";
    EXPECT_NE(third, reread);
}

// Pins the defaults as literals, because the other tests compare against defaultState() itself and
// would follow a changed default unnoticed.
TEST(SettingsDefaults, AreTheDocumentedValues)
{
    const Settings s = Settings::defaultState();
    EXPECT_TRUE(s.accountsSettings.accounts.isEmpty());
    EXPECT_TRUE(s.applicationSettings.alwaysOnTop);
    EXPECT_EQ(s.applicationSettings.lang, "en");
    EXPECT_EQ(s.notificationsAndSoundsSettings.ringtoneFileName, "ringtone.mp3");
    // Periods and limits are text in these records, hence "7" and not 7.
    EXPECT_EQ(s.vistrelSettings.periodInDays, "7");
    EXPECT_EQ(s.vistrelSettings.sessionsLimit, "10");
    EXPECT_EQ(s.callHistorySettings.callsLimit, "25");
    EXPECT_TRUE(s.voIPSettings.declineInbound);
    EXPECT_FALSE(s.voIPSettings.useTurn);
    EXPECT_FALSE(s.hotkeysSettings.isAcceptCallEnabled);
    // Each call must build a new power-dialer object. With one shared object, a change in place
    // through one default tree would alter the others.
    EXPECT_NE(Settings::defaultState().powerDialerSettings, s.powerDialerSettings);
}

} // namespace

TEST(SettingsCopy, ChangesBranchesAndNeverReplacesThePowerDialer)
{
    Settings settings = Settings::defaultState();
    // copyWith takes whole branches, so the branch is copied first and one field changed; its
    // other fields then keep their values.
    ApplicationSettings application = settings.applicationSettings;
    application.lang = QStringLiteral("uk");
    // Branches not named in the argument are carried over from `settings`, which itself stays as
    // it was.
    const Settings copy = settings.copyWith({ .applicationSettings = application });
    EXPECT_EQ(copy.applicationSettings.lang, "uk");
    EXPECT_EQ(settings.applicationSettings.lang, "en");
    EXPECT_EQ(copy.voIPSettings, settings.voIPSettings);
    // One power-dialer object for both trees: a change in place shows in both.
    ASSERT_EQ(copy.powerDialerSettings, settings.powerDialerSettings);
    // Changed through the original after the copy was made. That `copy` is const does not matter:
    // the constness covers the pointer, not the object it points to.
    settings.powerDialerSettings->isPriority = true;
    EXPECT_TRUE(copy.powerDialerSettings->isPriority);
}
