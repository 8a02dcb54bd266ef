// The sign-in providers against the in-process simulator over loopback HTTP.
#include "data_providers/authentication_api_data_provider.h"
#include "data_providers/google_sign_in_data_provider.h"
#include "services/helpers/crypto_helper.h"
#include "services/helpers/link_opener.h"
#include "support/await.h"
#include "tools/simulator/in_process_simulator.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace telvana;

namespace
{

// Each test gets its own simulator and a provider pointed at it. server must stay declared before
// provider: the provider's initialiser asks it for the address, and members are built in the order
// of their declaration.
class AuthenticationApi : public ::testing::Test
{
protected:
    test::InProcessSimulator server;
    AuthenticationAPIDataProvider provider { nullptr, ApiEndpoints::withOrigin(server.url(QString())) };

    // Turns the outcome into a string, so a test compares one value and a mismatch tells what
    // happened instead: the kind of an ApiException, a marked text for another standard exception,
    // or "no failure". message may be left out and is filled only for an ApiException.
    template <typename T> std::string failureKind(QCoro::Task<T> task, QString *message = nullptr)
    {
        try {
            test::waitOrThrow(std::move(task));
        } catch (const ApiException &error) {
            if (message)
                *message = error.message();
            return error.kindName();
        } catch (const std::exception &error) {
            return std::string("not an ApiException: ") + error.what();
        }
        return "no failure";
    }

    QStringList hosts(const QList<Account> &accounts)
    {
        QStringList out;
        for (const Account &account : accounts)
            out << account.host;
        return out;
    }
    // The recorded body can be text or an already parsed value; text is parsed here, so the caller
    // can look up fields in both cases.
    simulator::Json lastBody()
    {
        const simulator::Json &body = server.lastRequest()["body"];
        return body.is_string() ? simulator::Json::parse(body.get<std::string>()) : body;
    }
    // Keeps the order in which the object lists its fields. The expected lists are not
    // alphabetical, so they check the order of the fields in the request as well as their names.
    static QStringList keys(const simulator::Json &object)
    {
        QStringList out;
        for (const auto &item : object.items())
            out << QString::fromStdString(item.key());
        return out;
    }
};

Account account(const char *host, bool product, QList<QString> sips)
{
    Account a;
    a.host = QString::fromLatin1(host);
    a.qorProductEnabled = product;
    a.sipForQor = std::move(sips);
    return a;
}

} // namespace

TEST(AccountOrder, QualifyingAccountsMovePastSmallerHostsOnly)
{
    const QList<QString> sip { QStringLiteral("s") };
    struct Case {
        QList<Account> in;
        QStringList expected;
    };
    // In the first case a stays behind b because b is not smaller, and c passes both. In the
    // fourth, c passes b and a, while b has no product and stays behind a although its host is
    // greater.
    const QList<Case> cases {
        { { account("b", true, sip), account("a", true, sip), account("c", true, sip) }, { "c", "b", "a" } },
        { { account("a", false, sip), account("b", true, sip) }, { "b", "a" } },
        { { account("c", false, sip), account("b", true, sip) }, { "c", "b" } },
        { { account("a", true, {}), account("b", false, sip), account("c", true, sip) }, { "c", "a", "b" } },
        // A non-qualifying account never moves forward itself.
        { { account("a", true, sip), account("z", false, sip) }, { "a", "z" } },
        // Equal host: stops behind it.
        { { account("b", true, sip), account("a", true, sip), account("b", true, { QStringLiteral("x") }) },
            { "b", "b", "a" } },
    };
    for (const Case &c : cases) {
        QStringList got;
        for (const Account &a : AuthenticationAPIDataProvider::orderAccounts(c.in))
            got << a.host;
        EXPECT_EQ(got, c.expected);
    }
}

TEST(PasswordDigest, EmailAndIdentityProviderLoginsUseThePasswordOnlyDigest)
{
    // Fixed, because the timestamp goes into the digests and both sides of a comparison need the
    // same one.
    const QString t = QStringLiteral("1700000000");
    const QString realm = QStringLiteral("telvana.local");
    const QString sip = getSIPEncodedPassword(QStringLiteral("anna"), QStringLiteral("pw"), realm, t);
    const QString pa = getPAEncodedPassword(QStringLiteral("pw"), t);
    // A plain user name with a password login gets the digest that takes in name and realm. An
    // e-mail address as the name, or a sign-in through Google or Apple, gets the one made from
    // password and timestamp only.
    EXPECT_EQ(AuthenticationAPIDataProvider::passwordDigest(
                  QStringLiteral("anna"), QStringLiteral("pw"), LoginType::credentials, realm, t),
        sip);
    EXPECT_EQ(getPAEncodedPassword(QStringLiteral("pw"), t),
        AuthenticationAPIDataProvider::passwordDigest(
            QStringLiteral("a@b.c"), QStringLiteral("pw"), LoginType::credentials, realm, t));
    EXPECT_EQ(pa,
        AuthenticationAPIDataProvider::passwordDigest(
            QStringLiteral("anna"), QStringLiteral("pw"), LoginType::googleOauth, realm, t));
    EXPECT_EQ(pa,
        AuthenticationAPIDataProvider::passwordDigest(
            QStringLiteral("anna"), QStringLiteral("pw"), LoginType::appleOauth, realm, t));
}

TEST_F(AuthenticationApi, LoginListsAccountsInOrderAndSendsOnlyTheDigest)
{
    const QList<Account> accounts = test::waitOrThrow(
        provider.login(QStringLiteral("boris.ivanov"), QStringLiteral("demo-password-2"), LoginType::credentials));
    // Service order b, a, 0 (no product), c: c passes the archive and both branches.
    EXPECT_EQ(hosts(accounts), (QStringList { "c-branch", "b-branch", "a-branch", "0-archive" }));

    const simulator::Json body = lastBody();
    EXPECT_EQ(body["method"], "qorApplicationGetSips");
    EXPECT_EQ(keys(body["params"]), (QStringList { "timestamp", "loginType", "data", "platform" }));
    EXPECT_EQ(body["params"]["loginType"], "credentials");
    EXPECT_EQ(body["params"]["platform"], "windows");
    // The provider picks the timestamp itself, so the test reads it back from the request and
    // works out the digest again with it.
    const std::string timestamp = body["params"]["timestamp"];
    EXPECT_EQ(body["params"]["data"]["password"],
        getSIPEncodedPassword(QStringLiteral("boris.ivanov"), QStringLiteral("demo-password-2"),
            QStringLiteral("telvana.local"), QString::fromStdString(timestamp))
            .toStdString());
    // Searches the whole request, so the plain password would be found in whatever field it stood.
    EXPECT_EQ(body.dump().find("demo-password-2"), std::string::npos);
}

TEST_F(AuthenticationApi, WrongPasswordIsTheServicesRefusal)
{
    try {
        test::waitOrThrow(
            provider.login(QStringLiteral("anna.petrova"), QStringLiteral("guess"), LoginType::credentials));
        // Without this, a login that succeeds would leave the try block quietly and the test would
        // pass.
        FAIL() << "signed in with a wrong password";
    } catch (const ErrorResponse &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Authorization error"));
    }
    QString message;
    // The call for a sip password is refused in the same way. The kind comes from the ApiException
    // branch of failureKind(), so an ErrorResponse is itself an ApiException and keeps the
    // service's text.
    EXPECT_EQ(failureKind(
                  provider.authSips(QStringLiteral("anna.petrova"), QStringLiteral("guess"),
                      { QStringLiteral("anna_1001") }, LoginType::credentials, 4021, QStringLiteral("vrok-anna-4021")),
                  &message),
        "ErrorResponse");
    EXPECT_EQ(message, QStringLiteral("Authorization error"));
}

TEST_F(AuthenticationApi, AuthSipsGivesTheSipPassword)
{
    const QString password = test::waitOrThrow(provider.authSips(QStringLiteral("anna.petrova"),
        QStringLiteral("demo-password"), { QStringLiteral("anna_1002") }, LoginType::credentials, 4021, std::nullopt));
    EXPECT_EQ(password, QStringLiteral("demo-sip-1002"));
    const simulator::Json params = lastBody()["params"];
    EXPECT_EQ(keys(params), (QStringList { "timestamp", "loginType", "sips", "platform", "data" }));
    EXPECT_EQ(params["sips"], simulator::Json::array({ "anna_1002" }));
    // 4021 was passed in, but with std::nullopt as the last argument no projectId goes out.
    EXPECT_FALSE(params.contains("projectId"));

    // script() prepares the simulator's answer for the call that follows, so each one is paired
    // with one call. An empty list has no element to take the password from and counts as
    // unexpected.
    server.script({ { "method", "qorApplicationAuthSips" }, { "result", simulator::Json::array() } });
    EXPECT_EQ(failureKind(provider.authSips(QStringLiteral("anna.petrova"), QStringLiteral("demo-password"),
                  { QStringLiteral("anna_1002") }, LoginType::credentials, 4021, std::nullopt)),
        "UnexpectedError");
    // Here the element is there, but its password is the number 5 and not a string. Data that
    // arrives and cannot be read is a different kind of failure from data that is absent.
    server.script(
        { { "method", "qorApplicationAuthSips" }, { "result", simulator::Json::array({ { { "qorPassword", 5 } } }) } });
    EXPECT_EQ(failureKind(provider.authSips(QStringLiteral("anna.petrova"), QStringLiteral("demo-password"),
                  { QStringLiteral("anna_1002") }, LoginType::credentials, 4021, std::nullopt)),
        "UnableToProcess");
    // An answer without the key is unprocessable data too.
    server.script({ { "method", "qorApplicationAuthSips" },
        { "result", simulator::Json::array({ { { "sip", "anna_1002" } } }) } });
    EXPECT_EQ(failureKind(provider.authSips(QStringLiteral("anna.petrova"), QStringLiteral("demo-password"),
                  { QStringLiteral("anna_1002") }, LoginType::credentials, 4021, std::nullopt)),
        "UnableToProcess");
}

TEST_F(AuthenticationApi, TurnCredentialsAreTheFirstElementAndNeedAList)
{
    const Json credentials = test::waitOrThrow(provider.getTurnCredentials(
        QStringLiteral("anna.petrova"), QStringLiteral("demo-password"), LoginType::credentials));
    // The simulator signs the time-limited TURN user with the demo's shared secret.
    ASSERT_TRUE(credentials["turnPassword"].is_string());
    // The password is made by the simulator, so the test asks only that there is one and does not
    // compare it with a fixed text.
    EXPECT_FALSE(credentials["turnPassword"].get<std::string>().empty());
    EXPECT_TRUE(credentials["turnTtl"].is_number_integer());

    // An empty list has no first element, and an object is no list even though it holds a turnTtl
    // itself. Both end as the same kind, and the dump tells which of them broke the check.
    for (const simulator::Json &result : { simulator::Json::array(), simulator::Json::object({ { "turnTtl", 1 } }) }) {
        server.script({ { "method", "getTurnCreds" }, { "result", result } });
        EXPECT_EQ(failureKind(provider.getTurnCredentials(
                      QStringLiteral("anna.petrova"), QStringLiteral("demo-password"), LoginType::credentials)),
            "UnexpectedError")
            << result.dump();
    }
}

TEST_F(AuthenticationApi, LogoutSendsSipsAndNumericProjectId)
{
    EXPECT_TRUE(test::waitOrThrow(provider.logout({ QStringLiteral("anna_1001") }, 4021)));
    const simulator::Json params = lastBody()["params"];
    // Compares the whole object, so an extra field or a projectId sent as the text "4021" would
    // fail.
    EXPECT_EQ(params, (simulator::Json { { "sips", { "anna_1001" } }, { "projectId", 4021 } }));

    // Two ways to fail: an error member in the answer becomes an ErrorResponse with its message
    // kept, while the HTTP status 500 further down becomes an InternalServerError.
    server.script(
        { { "method", "qorApplicationLogout" }, { "error", { { "code", -32000 }, { "message", "Logout failed" } } } });
    QString message;
    EXPECT_EQ(failureKind(provider.logout({ QStringLiteral("anna_1001") }, 4021), &message), "ErrorResponse");
    EXPECT_EQ(message, QStringLiteral("Logout failed"));
    server.script({ { "method", "qorApplicationLogout" }, { "status", 500 }, { "body", { { "message", "down" } } } });
    EXPECT_EQ(failureKind(provider.logout({ QStringLiteral("anna_1001") }, 4021)), "InternalServerError");
}

namespace
{
// Stands in for the opener that would start a browser. An address is noted before the outcome is
// decided, so it is on record even when the call throws. answer is the normal result; fail takes
// precedence over it.
class RecordingOpener : public LinkOpener
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        if (fail)
            throw std::runtime_error("no browser");
        return answer;
    }
    QList<QUrl> opened;
    bool answer = true;
    bool fail = false;
};
} // namespace

TEST(GoogleSignIn, OpensTheAuthorisationAddressAndGivesTheOpenersResult)
{
    RecordingOpener opener;
    GoogleSignInDataProvider provider(&opener);
    GoogleSignInArgs args { QStringLiteral("client"), QStringLiteral("email"), QStringLiteral("code"),
        QStringLiteral("select_account"), QStringLiteral("n"), QStringLiteral("http://127.0.0.1/r") };
    EXPECT_TRUE(test::waitOrThrow(provider.requestToGoogleSignIn(args)));
    // Stops the test here if nothing was opened, since the next line reads element 0.
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0], args.urlToGoogleSingIn());
    // An opener that declines gives a plain false and not an exception.
    opener.answer = false;
    EXPECT_FALSE(test::waitOrThrow(provider.requestToGoogleSignIn(args)));
    // An opener that throws is another matter: its std::runtime_error comes out of the awaited
    // task and reaches the caller.
    opener.fail = true;
    EXPECT_THROW(test::waitOrThrow(provider.requestToGoogleSignIn(args)), std::runtime_error);
}
