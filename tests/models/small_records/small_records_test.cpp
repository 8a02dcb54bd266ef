/*
 * Checks the JSON form of audio devices, the Google sign-in address with its PKCE challenge, and
 * the text names of turn modes and login types. The readers differ in how they take unknown input,
 * and the tests pin that down. A device without a type reads as unknown, but a type index out of
 * range is an error. An unknown turn mode falls back to all, while an unknown login type gives no
 * value.
 */
#include "models/audio_device.h"
#include "models/fixture_files.h"
#include "models/google_sign_in_args.h"
#include "models/login_type.h"
#include "models/turn_mode.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

TEST(AudioDeviceJson, GoldenDeviceListRoundTripsByteForByte)
{
    const std::string text = test::serviceFixtureText("audio_device.json");
    const auto devices = json::readList<AudioDevice>(json::parse(text), AudioDevice::fromJson);
    // Must stop the test on a shorter list, because devices[2] is read below.
    ASSERT_EQ(devices.size(), 3);
    // Starts as an array and not as the default null, so that even an empty list would print as
    // [].
    Json written = Json::array();
    for (const auto &d : devices)
        written.push_back(d.toJson());
    EXPECT_EQ(test::fixtureForm(written), text);
    EXPECT_EQ(devices[2].type, AudioDeviceType::unknown);
}

// One device text and its outcome. `type` is compared only when `error` is empty; in failing rows
// it is a filler.
struct DeviceCase {
    const char *name;
    const char *json;
    const char *error; // "" when it reads
    AudioDeviceType type;
};

class AudioDeviceKeys : public ::testing::TestWithParam<DeviceCase>
{
};

TEST_P(AudioDeviceKeys, ReadOrFailNamingTheKey)
{
    const auto &c = GetParam();
    const Json j = json::parse(std::string(c.json));
    // An empty string begins with its terminator, so this is false for the rows that must read.
    if (*c.error) {
        // Compares the whole message, key and reason, so a change of wording in the reader shows
        // up here.
        EXPECT_EQ(test::formatErrorOf([&] { AudioDevice::fromJson(j); }), c.error);
    } else {
        EXPECT_EQ(AudioDevice::fromJson(j).type, c.type);
    }
}

// Missing and null both give unknown, but that leniency stops at a present value: 3 and -1 are
// refused instead of becoming unknown. The id and label have no default.
INSTANTIATE_TEST_SUITE_P(Table, AudioDeviceKeys,
    ::testing::Values(DeviceCase { "typeMissing", R"({"id": "a", "label": "A"})", "", AudioDeviceType::unknown },
        DeviceCase { "typeNull", R"({"id": "a", "label": "A", "type": null})", "", AudioDeviceType::unknown },
        DeviceCase { "output", R"({"id": "a", "label": "A", "type": 1})", "", AudioDeviceType::output },
        DeviceCase { "typeThree", R"({"id": "a", "label": "A", "type": 3})",
            "type: no audio device type has the index 3", AudioDeviceType::unknown },
        DeviceCase { "typeNegative", R"({"id": "a", "label": "A", "type": -1})",
            "type: no audio device type has the index -1", AudioDeviceType::unknown },
        DeviceCase { "typeText", R"({"id": "a", "label": "A", "type": "input"})", "type: expected integer, got string",
            AudioDeviceType::unknown },
        DeviceCase { "idMissing", R"({"label": "A"})", "id: missing", AudioDeviceType::unknown },
        DeviceCase { "labelNull", R"({"id": "a", "label": null})", "label: null", AudioDeviceType::unknown }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AudioDevice, UnknownWritesIndexTwoAndTextForm)
{
    const AudioDevice d { "default", "Default", AudioDeviceType::unknown };
    // Unknown is written as an explicit 2, so a device read without a type gains one when it is
    // saved.
    EXPECT_EQ(d.toJson().dump(), R"({"id":"default","label":"Default","type":2})");
    EXPECT_EQ(d.toString(), "id: default, label: Default, type: unknown");
    // The kind of a media device is matched by its text; a kind that is not audio gives unknown
    // and no error.
    EXPECT_EQ(AudioDevice::fromMediaDeviceInfo("m", "Mic", "audioinput").type, AudioDeviceType::input);
    EXPECT_EQ(AudioDevice::fromMediaDeviceInfo("s", "Spk", "audiooutput").type, AudioDeviceType::output);
    EXPECT_EQ(AudioDevice::fromMediaDeviceInfo("v", "Cam", "videoinput").type, AudioDeviceType::unknown);
}

TEST(GoogleSignInArgs, AuthorisationAddressCarriesTheNineParametersInOrder)
{
    // The fields are filled by position and are all text, so two swapped values would still
    // compile. The nonce contains /, + and = to show how each is encoded.
    const GoogleSignInArgs args { "1234-abc.apps.example", "email profile", "code", "select_account consent",
        "n0nce/+=", "http://127.0.0.1:18080/oauth/return", "St4te-x_y", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM" };
    const QUrl url = args.urlToGoogleSingIn("accounts.idp.example");
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.host(), "accounts.idp.example");
    EXPECT_EQ(url.path(), "/o/oauth2/v2/auth");
    // Spaces are written as +, so a real plus must become %2B or it would be read back as a space.
    // FullyEncoded returns the query without decoding it, which keeps such differences visible.
    EXPECT_EQ(url.query(QUrl::FullyEncoded).toStdString(),
        "scope=email+profile&response_type=code"
        "&redirect_uri=http%3A%2F%2F127.0.0.1%3A18080%2Foauth%2Freturn&client_id=1234-abc.apps.example"
        "&state=St4te-x_y&nonce=n0nce%2F%2B%3D&prompt=select_account+consent"
        "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256");
    EXPECT_TRUE(url.isValid());
    // The simulator of the local profile is reached by plain HTTP.
    const QUrl local = args.urlToGoogleSingIn("http://127.0.0.1:18080");
    // A bare host gets https, as above; an address that brings its own scheme keeps it, along with
    // its port.
    EXPECT_EQ(local.scheme(), "http");
    EXPECT_EQ(local.port(), 18080);
    EXPECT_EQ(local.path(), "/o/oauth2/v2/auth");
}

TEST(GoogleSignInArgs, CodeChallengeIsTheS256OfTheVerifier)
{
    // The example of the PKCE standard (RFC 7636, appendix B).
    EXPECT_EQ(GoogleSignInArgs::codeChallengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
        "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(TurnMode, OnlyRelayReadsAsRelay)
{
    EXPECT_EQ(turnModeFromName("relay"), TurnMode::relay);
    // The match is exact, so other capitals, empty text and unrelated names all read as all.
    for (const char *other : { "all", "RELAY", "Relay", "", "tcp" })
        EXPECT_EQ(turnModeFromName(other), TurnMode::all) << other;
    EXPECT_EQ(turnModeName(TurnMode::relay), "relay");
    EXPECT_EQ(turnModeName(TurnMode::all), "all");
}

TEST(LoginType, IsStoredByName)
{
    EXPECT_EQ(loginTypeFromName("appleOauth"), LoginType::appleOauth);
    // Names are case-sensitive, and a mismatch gives an empty result instead of a fallback type.
    EXPECT_FALSE(loginTypeFromName("AppleOauth"));
    EXPECT_EQ(loginTypeName(LoginType::googleOauth), "googleOauth");
}

} // namespace
