// No secret reaches any output of the log, whatever shape it comes in.
#include "api/api_client.h"
#include "app/app_debug.h"
#include "app/app_deep_linking.h"
#include "app/app_logs.h"
#include "app/log_mask.h"
#include "log_test_support.h"
#include "support/await.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

using namespace telvana;

namespace
{

// One secret shape: a text with "%1" where the secret goes, and the secret.
struct Shape {
    // Holds exactly one "%1" and no other percent marker, because shapeText fills it with
    // QString::arg, which replaces the lowest-numbered marker it finds.
    const char *text;
    // Must not occur anywhere else in the text, or the check for its absence would fail even with
    // the right part masked.
    const char *secret;
};

// The secrets all differ, so a leaked one found in a long joined output points back to a single
// row of this table. The list is built once, on the first call, and every caller gets a reference
// to the same one.
const std::vector<Shape> &shapes()
{
    // Nearly all secrets are "Sx" plus the row's number; row 21 is a bare run of digits instead,
    // because its JSON value stands without quotes and has to be a valid number.
    static const std::vector<Shape> all = {
        { R"({"password":"%1"})", "Sx01zQpw" },
        { R"({"Password": "%1", "login": "anna"})", "Sx02zQpw" },
        { R"({"qorPassword":"%1"})", "Sx03zQsip" },
        { R"({"turnPassword":"%1"})", "Sx04zQturn" },
        { R"({"apiToken":"%1"})", "Sx05zQapi" },
        { R"({"kongAuthKey":"%1"})", "Sx06zQkong" },
        { R"({"token":"%1"})", "Sx07zQtok" },
        { R"({"urls":["turn:t.example.org"],"username":"1700:anna","credential":"%1"})", "Sx08zQcred" },
        { R"({"pushTokens":["%1","other"]})", "Sx09zQpush" },
        { R"({"pushTokens":{"fcm":"%1"}})", "Sx10zQpush" },
        { R"({"nonce":"%1"})", "Sx11zQnonce" },
        { R"({"access_token":"%1","expires_in":3600})", "Sx12zQat" },
        { R"({"refresh_token":"%1"})", "Sx13zQrt" },
        { R"({"id_token":"%1"})", "Sx14zQit" },
        { R"({"client_secret":"%1"})", "Sx15zQcs" },
        { R"({"code":"%1"})", "Sx16zQcode" },
        { R"({"settings":"%1"})", "Sx17zQset" },
        { R"({"loginType":"googleOauth","data":{"login":"%1","password":"x"}})", "Sx18zQgoogle" },
        { R"({"data":{"login":"%1"},"loginType":"appleOauth"})", "Sx19zQapple" },
        { R"({"userSocialNetworkId":"%1"})", "Sx20zQsocial" },
        { R"({"password":%1})", "9876543210" },
        { R"(data:"{\"password\":\"%1\"}")", "Sx22zQesc" },
        { R"(text:"{\"token\": \"%1\"}")", "Sx23zQesc" },
        { "Authorization: Bearer %1", "Sx24zQbearer" },
        { "authorization: Basic %1", "Sx25zQYW5uYTpwYXNz" },
        { "Proxy-Authorization: Basic %1", "Sx26zQcHJveHk6cHc=" },
        { R"(Proxy-Authorization: Digest username="anna", realm="r", nonce="n", response="%1")", "Sx27zQdigest" },
        { R"(Authorization: Digest username="anna", uri="sip:r", response="%1", algorithm=MD5)", "Sx28zQdigest" },
        { "Cookie: session=%1; theme=dark", "Sx29zQcookie" },
        { "Set-Cookie: sid=%1; HttpOnly", "Sx30zQcookie" },
        { "setHeaders: headers:{Cookie: sid=%1, x-project-id: 4021}", "Sx31zQcookie" },
        { "password=%1", "Sx32zQplain" },
        { "retrying with password = %1 now", "Sx33zQplain" },
        { "PASSWORD: %1", "Sx34zQplain" },
        { "pwd=%1&user=anna", "Sx35zQplain" },
        { "token=%1", "Sx36zQplain" },
        { "secret: '%1'", "Sx37zQplain" },
        { R"(WWW-Authenticate: Digest realm="r", nonce="%1")", "Sx38zQnonce" },
        { "apikey: %1", "Sx39zQkey" },
        { "auth-key=%1", "Sx40zQkey" },
        { "get >> url:https://api.example.org/calls?auth-key=%1&from=1", "Sx41zQquery" },
        { "https://api.example.org/x?APIKEY=%1", "Sx42zQquery" },
        { "https://api.example.org/x?token=%1#top", "Sx43zQquery" },
        { "https://app.example.org/callback#access_token=%1&token_type=bearer", "Sx44zQfrag" },
        { "https://app.example.org/callback#id_token=%1", "Sx45zQfrag" },
        { "orvanta-oauth:?code=%1&state=abc", "Sx46zQ4/0AbCd" },
        { "orvanta-oauth:?state=%1&code=x", "Sx47zQstate" },
        { "orvanta-oauth://callback?code=%1&scope=email", "Sx48zQcode" },
        { "https://accounts.example.com/o/oauth2/v2/auth?client_id=app&state=%1&nonce=n", "Sx49zQstate" },
        { "https://accounts.example.com/oauth/authorize#code=%1", "Sx50zQcode" },
        { "https://anna:%1@host.example.org/path", "Sx51zQuser" },
        { "turn://anna:%1@turn.example.org:3478?transport=udp", "Sx52zQturn" },
        { "request failed; Bearer %1", "Sx53zQbearer" },
        { "id token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.%1 refused", "Sx54zQjwtSig" },
        { R"({"Authorization":"Bearer %1"})", "Sx55zQjson" },
        { R"({"auth-key":"%1"})", "Sx56zQjson" },
        { R"({"apikey": "%1"})", "Sx57zQjson" },
        { "x-api-key: %1", "Sx58zQhdr" },
        { "https://api.example.org/auth?code=%1", "Sx59zQcode" },
        { R"({"credentials":{"user":"u","pass":"%1"}})", "Sx60zQcred" },
        { "client_secret=%1&grant_type=authorization_code", "Sx61zQform" },
        { "refresh_token=%1", "Sx62zQform" },
        { R"(turnServers: [{"credential": "%1", "urls": "turn:x"}])", "Sx63zQcred" },
        { "nonce=%1", "Sx64zQnonce" },
    };
    return all;
}

// Puts the secret in its place: the row "pwd=%1&user=anna" becomes "pwd=Sx35zQplain&user=anna".
QString shapeText(const Shape &shape)
{
    return QString::fromUtf8(shape.text).arg(QString::fromUtf8(shape.secret));
}

// Texts that carry no secret and must stay readable.
struct Kept {
    // May still contain something that gets masked; only the visible part has to survive.
    const char *text;
    // The piece of the text that must come through unchanged, for example "from=2024" beside an
    // auth-key in the same query.
    const char *visible;
};

const std::vector<Kept> &keptTexts()
{
    // Near misses of the rows in shapes(). A numeric "code" in an error object is kept while a
    // quoted "code" is masked, a login is kept when the loginType is "credentials", and "barcode"
    // or "Basic settings page" only look like a key or a header. A mask rule made wider there
    // should fail here first.
    static const std::vector<Kept> all = {
        { R"({"error":{"code":-32000,"message":"refused"}})", R"("code":-32000)" },
        { R"({"loginType":"credentials","data":{"login":"anna"}})", R"("login":"anna")" },
        { "get >> url:https://api.example.org/calls?auth-key=k&from=2024", "from=2024" },
        { "_voipHandlerRunProcess: uri:tel:+380501112233", "tel:+380501112233" },
        { "setHeaders: headers:{Authorization: ***, x-project-id: 4021}", "x-project-id: 4021" },
        { "refreshNowIfNeeded: TURN credentials are still valid for 3600s", "still valid for 3600s" },
        { "render: Basic settings page", "Basic settings page" },
        { "decode: barcode read", "decode: barcode read" },
    };
    return all;
}

TEST(LogMask, EveryShapeLosesItsSecretAndTheMaskShows)
{
    // Guards the table itself: the loop below would pass without checking anything if the list
    // came back empty.
    ASSERT_GE(shapes().size(), 50u);
    for (const Shape &shape : shapes()) {
        const QString text = shapeText(shape);
        // Proves the secret is in the input before masking. If a row lost its "%1", the check for
        // absence after masking would succeed for no reason.
        ASSERT_TRUE(text.contains(QString::fromUtf8(shape.secret))) << shape.text;
        const QString masked = LogMask::maskText(text);
        EXPECT_FALSE(masked.contains(QString::fromUtf8(shape.secret))) << masked.toStdString();
        EXPECT_TRUE(masked.contains(LogMask::mask)) << masked.toStdString();
        // Masking has to be idempotent, so a line that goes through maskText a second time, mask
        // included, comes out the same. Comparing as std::string makes a failure print readable
        // text.
        EXPECT_EQ(LogMask::maskText(masked).toStdString(), masked.toStdString()) << "masking twice changes it";
    }
}

TEST(LogMask, TextsWithoutSecretsStayReadable)
{
    for (const Kept &kept : keptTexts()) {
        const QString masked = LogMask::maskText(QString::fromUtf8(kept.text));
        EXPECT_TRUE(masked.contains(QString::fromUtf8(kept.visible))) << masked.toStdString();
    }
}

// The identity provider's code travels as the login name: masked in the
// request line of that sign-in, and only there.
TEST(LogMask, ProviderSignInRequestHidesTheLoginCode)
{
    const QUrl url(QStringLiteral("https://api.example.org/rpc"));
    // The two bodies have the same layout and differ in the loginType and the login value, so the
    // loginType has to decide whether the login is hidden.
    const Json provider
        = { { "loginType", "googleOauth" }, { "data", { { "login", "Sx70zQcode" }, { "password", "p" } } } };
    const Json credentials
        = { { "loginType", "credentials" }, { "data", { { "login", "anna" }, { "password", "p" } } } };
    EXPECT_FALSE(ApiClient::requestLine(QStringLiteral("post"), url, &provider).contains(QStringLiteral("Sx70zQcode")));
    // The searched text has no space after the colon, so this also relies on the body being
    // written as compact JSON.
    EXPECT_TRUE(ApiClient::requestLine(QStringLiteral("post"), url, &credentials)
                    .contains(QStringLiteral("\"login\":\"anna\"")));
}

// What reaches the developer log (Qt's message handler) while no logger exists.
std::mutex g_developerMutex;
// Shared by the tests of this file and kept between them, so a test that needs only its own lines
// clears it first. Access goes through g_developerMutex.
QStringList g_developerLines;
// Qt takes a plain function pointer as message handler, so this can't be a capturing lambda and
// has to write to globals. It takes the mutex itself; the tests therefore lock it only while this
// handler is not installed, as a message logged on the thread holding the lock would block.
void captureDeveloperLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    std::lock_guard lock(g_developerMutex);
    g_developerLines << text;
}

// Gives each test a fresh folder, debug switch and console capture. An AppLogs made in a test body
// is destroyed before these members, so the debug pointer and the console callback stay valid for
// as long as it lives.
class LogOutputs : public ::testing::Test
{
protected:
    LogOutputs()
    {
        options.debug = &debug;
        options.documentsFolder = dir.path();
        options.writeInterval = std::chrono::milliseconds(0);
        options.rotationInterval = std::chrono::milliseconds(0);
        options.console = [this](const QString &line) { console.add(line); };
    }

    // The expected place under documentsFolder. With a wrong path test::fileLines returns an empty
    // list, which the line count check in the test then reports.
    QString logFile() const { return dir.path() + QStringLiteral("/QORlogs/appLogs-latest.log"); }

    // Every log call of one text: message, error text, stack trace, at each level.
    static void logEverywhere(AppLogs &logs, const QString &text)
    {
        // Four calls per text, which is where the factor 4 in the line counts comes from. Between
        // them the text passes through the message, the error, the stack trace and the tag, so no
        // argument is left unmasked unnoticed.
        logs.d("tag", text);
        logs.w("tag", QStringLiteral("warning"), LogError(text));
        logs.e("tag", text, LogError(text), text);
        logs.e(QStringLiteral("tag ") + text, QStringLiteral("tagged"));
    }

    // Searches the whole output for every secret, not just line by line for its own, and goes on
    // after a failure so one run lists all that leaked.
    static void expectNoSecret(const QString &output, const char *where)
    {
        for (const Shape &shape : shapes())
            EXPECT_FALSE(output.contains(QString::fromUtf8(shape.secret))) << shape.secret << " in the " << where;
    }

    QTemporaryDir dir;
    // The tests choose the debug level themselves with setDebugMode.
    AppDebug debug { QStringLiteral("/nonexistent/debug.env") };
    AppLogsOptions options;
    test::ConsoleCapture console;
};

TEST_F(LogOutputs, NoSecretReachesTheFileTheConsoleTheDeveloperLogOrTheCrashReporter)
{
    // The same object is used in two phases: uninitialised, when lines go to the developer log and
    // errors to the crash hook, and then initialised, when they go to the console and the file.
    AppLogs logs(options);
    QStringList crashReports;
    logs.setCrashReportHook([&](const QString &error, const QString &stack) { crashReports << error << stack; });

    // Before initialisation: the developer log and the crash reporter.
    QLoggingCategory::setFilterRules(QStringLiteral("telvana.developer.debug=true"));
    // No ASSERT may stand between installing and restoring the handler: it would return early and
    // leave the capture in place for later tests.
    const QtMessageHandler previous = qInstallMessageHandler(captureDeveloperLog);
    for (const Shape &shape : shapes())
        logEverywhere(logs, shapeText(shape));
    // Restored before the second phase, so g_developerLines holds only what was written before
    // initialisation.
    qInstallMessageHandler(previous);

    // With debug logging on: the console and the file.
    debug.setDebugMode(DebugLevel::admin);
    test::waitOrThrow(logs.ensureInitialized());
    for (const Shape &shape : shapes())
        logEverywhere(logs, shapeText(shape));
    // The writing happens on another thread, so the file and the console capture are complete only
    // after this returns.
    logs.flushAndWait();

    const QStringList fileLines = test::fileLines(logFile());
    // With 64 shapes and four calls each, at least 256 lines are due. Without this minimum a log
    // that wrote nothing would pass as free of secrets.
    ASSERT_GE(fileLines.size(), qsizetype(shapes().size() * 4));
    expectNoSecret(fileLines.join(QLatin1Char('\n')), "file");
    expectNoSecret(console.lines().join(QLatin1Char('\n')), "console");
    {
        std::lock_guard lock(g_developerMutex);
        ASSERT_GE(g_developerLines.size(), qsizetype(shapes().size() * 4));
        expectNoSecret(g_developerLines.join(QLatin1Char('\n')), "developer log");
    }
    // The hook must have been called at all, for the same reason as the line counts.
    ASSERT_FALSE(crashReports.isEmpty());
    expectNoSecret(crashReports.join(QLatin1Char('\n')), "crash reports");
}

// The sign-in return link reaches the sign-in with its code, and the log
// written meanwhile holds none of it.
TEST_F(LogOutputs, SignInLinkCodeIsHandedOnButNeverLogged)
{
    debug.setDebugMode(DebugLevel::admin);
    // With no logger registered, the lines written by the link handling go to the developer log,
    // where the capture sees them.
    ASSERT_FALSE(telvana::log.hasLogger());
    QLoggingCategory::setFilterRules(QStringLiteral("telvana.developer.debug=true"));
    {
        std::lock_guard lock(g_developerMutex);
        // Drops lines left by an earlier test. Some shapes contain "orvanta-oauth" themselves and
        // would satisfy the check below without this test logging anything.
        g_developerLines.clear();
    }
    const QtMessageHandler previous = qInstallMessageHandler(captureDeveloperLog);
    AppDeepLinking linking;
    QStringList codes;
    linking.addOauthHandler([&codes](const QString &code, const QString &) { codes << code; });
    // The code is percent-encoded in the link, and the handler must receive it decoded:
    // "4%2F0AfSx80zQ" arrives as "4/0AfSx80zQ".
    linking.handleLink(QStringLiteral("orvanta-oauth:?code=4%2F0AfSx80zQ&state=st81zQ&scope=email"));
    linking.handleLink(QStringLiteral("orvanta-oauth:?code=4%2F0AfSx82zQ")); // nobody waits now
    qInstallMessageHandler(previous);

    // Exactly one entry: the second link must not reach the handler that the first one already
    // used up.
    EXPECT_EQ(codes, QStringList { QStringLiteral("4/0AfSx80zQ") });
    std::lock_guard lock(g_developerMutex);
    const QString written = g_developerLines.join(QLatin1Char('\n'));
    // Shows that the links were logged in some form, so the missing secrets below mean masking and
    // not silence.
    EXPECT_TRUE(written.contains(QStringLiteral("orvanta-oauth"))) << written.toStdString();
    // Only the tails of the codes are searched, as they read the same whether the slash before
    // them was logged as "%2F" or decoded.
    for (const char *secret : { "Sx80zQ", "st81zQ", "Sx82zQ" })
        EXPECT_FALSE(written.contains(QString::fromUtf8(secret))) << secret << " in " << written.toStdString();
}

} // namespace
