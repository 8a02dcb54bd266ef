// The real telvana process, offscreen, with the test home of this test (a
// fresh one per test): route changes come back as "telvana-test:" lines on
// its standard error (TELVANA_TEST_HOOKS=1).

#include "data_providers/local_storage/device_info.h"
#include "data_providers/local_storage/encrypted_local_storage.h"
#include "data_providers/local_storage/user_data_protection.h"
#include "support/await.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Read from the environment at each call. The started processes inherit the same variable, so the
// test and the application work on the same folder.
QString dataHome()
{
    return qEnvironmentVariable("XDG_DATA_HOME");
}

QString storeFile()
{
    return dataHome() + QStringLiteral("/telvana/preferences.json");
}

// Opens the store the application uses, as the application does.
std::unique_ptr<EncryptedLocalStorage> openStore()
{
    // The store is usable only after init() has completed, so it is awaited before the store is
    // handed out. A failure there is thrown into the calling test.
    auto store = std::make_unique<EncryptedLocalStorage>(
        std::make_shared<UserDataProtection>(), std::make_shared<DeviceInfo>(), storeFile());
    test::waitOrThrow(store->init());
    return store;
}

// Runs one application process and talks to it by lines: commands go to its standard input, and
// reports are read from its standard error. Each line read is kept in seen, which the tests print
// when a wait fails.
class TelvanaProcess
{
public:
    TelvanaProcess()
    {
        static int serial = 0;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TELVANA_TEST_HOOKS", "1");
        // The process id and a counter give each instance its own socket name. With a shared name,
        // a second process could be taken for another start of the first and hand over to it.
        socketName = QStringLiteral("telvana-startup-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        env.insert("TELVANA_INSTANCE_SOCKET", socketName);
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(TELVANA_PATH));
        // Makes readLine(), canReadLine() and bytesAvailable() work on standard error, where the
        // reports arrive.
        process.setReadChannel(QProcess::StandardError);
        process.start();
        started.start();
    }
    ~TelvanaProcess()
    {
        // Asks the process to quit and gives it 3 s to close normally, then kills it. The last
        // wait lets the killed process end before the QProcess object is destroyed. Tests rely on
        // this by opening the store after the block that held the process.
        if (process.state() != QProcess::NotRunning) {
            process.write("quit\n");
            if (!process.waitForFinished(3000)) {
                process.kill();
                process.waitForFinished(3000);
            }
        }
    }

    // Waits for a "telvana-test: <line>" line; returns the ms since start, or -1.
    qint64 waitFor(const QString &line, int boundMs = 15000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < boundMs) {
            while (process.canReadLine() || buffered()) {
                const QString got = QString::fromUtf8(process.readLine()).trimmed();
                if (got.isEmpty())
                    break;
                seen << got;
                if (got == QStringLiteral("telvana-test: ") + line)
                    return started.elapsed();
            }
            // Checked after the buffered output has been worked through, so a line printed just
            // before the process ended is still found. An ended process cuts the wait short.
            if (process.state() == QProcess::NotRunning)
                return -1;
            // The short wait bounds each turn, so that the time limit and the process state are
            // looked at about ten times a second.
            process.waitForReadyRead(100);
        }
        return -1;
    }
    void send(const QByteArray &line) { process.write(line + "\n"); }

    // Waits for a "telvana-test: <prefix>..." line; returns the rest of it, or nothing.
    std::optional<QString> waitForPrefix(const QString &prefix, int boundMs = 15000)
    {
        const QString full = QStringLiteral("telvana-test: ") + prefix;
        // Unlike waitFor(), this looks first at the lines already read, so a report consumed by an
        // earlier wait is found. For "opened ", the line "telvana-test: opened abc" gives "abc".
        for (const QString &line : std::as_const(seen)) {
            if (line.startsWith(full))
                return line.mid(full.size());
        }
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < boundMs) {
            while (process.canReadLine()) {
                const QString got = QString::fromUtf8(process.readLine()).trimmed();
                seen << got;
                if (got.startsWith(full))
                    return got.mid(full.size());
            }
            if (process.state() == QProcess::NotRunning)
                return std::nullopt;
            process.waitForReadyRead(100);
        }
        return std::nullopt;
    }

    // Hands a link to this running instance, as a second start with the link does.
    bool handOver(const QString &link)
    {
        QProcess second;
        // The same environment carries the same socket name, which is how the second process finds
        // the running one. It is expected to deliver the link and exit with 0 within 10 s; staying
        // open or failing gives false.
        QProcessEnvironment env = process.processEnvironment();
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(TELVANA_PATH), { link });
        return second.waitForFinished(10000) && second.exitCode() == 0;
    }

    QString socketName;

    bool buffered() { return process.bytesAvailable() > 0; }

    QProcess process;
    QElapsedTimer started;
    QStringList seen;
};

// The service simulator on the local profile's fixed ports (the build's
// configuration points there), for the whole suite.
class Simulator
{
public:
    Simulator()
    {
        process.setProgram(QStringLiteral(SIMULATOR_PATH));
        process.setArguments({ QStringLiteral("--port-base"), QStringLiteral("18080") });
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
        QElapsedTimer timer;
        timer.start();
        // The simulator prints its ports once it has started. The output is gathered piece by
        // piece, because the text may arrive in several reads, and the wait ends after 15 s at the
        // latest.
        while (timer.elapsed() < 15000 && !output.contains("http=")) {
            process.waitForReadyRead(100);
            output += process.readAll();
        }
    }
    ~Simulator()
    {
        // Ends the simulator politely first and by force after 3 s, so that its fixed ports are
        // free again for the next run.
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(3000);
    }
    // Checks the port number too: a simulator that came up on another port is of no use to an
    // application built for this one.
    bool running() const { return output.contains("http=18080"); }

    QProcess process;
    QByteArray output;
};

class StartupProcess : public ::testing::Test
{
protected:
    // Started once for all tests of the suite, since start-up takes time and the ports are fixed.
    // Whatever one test changes in the simulator is therefore still there for the next.
    static void SetUpTestSuite() { simulator = new Simulator; }
    static void TearDownTestSuite()
    {
        delete simulator;
        simulator = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, and the simulator's own output
        // tells why it did not start.
        ASSERT_TRUE(simulator->running()) << simulator->output.toStdString();
        // A fresh data folder for each test.
        QDir(dataHome()).removeRecursively();
        // The folder itself must exist again after the removal above; files and subfolders are
        // left to the test or the application.
        QDir().mkpath(dataHome());
    }

    static Simulator *simulator;
};

Simulator *StartupProcess::simulator = nullptr;

// Signs in as the demo employee through the sign-in page and picks anna_1001.
void signInAsDemoEmployee(TelvanaProcess &app)
{
    app.send("username anna.petrova");
    app.send("password demo-password");
    app.send("click login");
    // The account list appears some time after the click, and no report announces it. The tap is
    // therefore repeated until one is answered with "tap ok", with 300 ms for each answer and 15 s
    // in all.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        app.send("tap 4021 anna_1001");
        const qint64 found = app.waitFor("tap ok", 300);
        if (found >= 0)
            return;
    }
    // Leaves this helper only; the calling test goes on and then stops at its own wait for /core.
    FAIL() << "the account list did not show: " << app.seen.join('\n').toStdString();
}

TEST_F(StartupProcess, FirstRunWritesAppInfoShowsSplashThenSignInAfterASecond)
{
    {
        TelvanaProcess app;
        const qint64 splash = app.waitFor("route /");
        ASSERT_GE(splash, 0) << app.seen.join('\n').toStdString();
        const qint64 login = app.waitFor("route /login");
        ASSERT_GE(login, 0) << app.seen.join('\n').toStdString();
        // Both values are milliseconds since the process was started, so their difference is the
        // time the splash page was up. The bound sits 100 ms under the second to allow for the
        // delay in reading the first line.
        EXPECT_GE(login - splash, 900);
        // The first frame is painted while the splash page shows.
        EXPECT_TRUE(app.seen.contains("telvana-test: painted") || app.waitFor("painted") >= 0);
    }
    // Opened only after the block above has ended the process, so the test reads what a finished
    // run left behind.
    auto store = openStore();
    const auto info = store->get("app_info");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->contains("version"));
    EXPECT_TRUE(info->contains("commit"));
}

TEST_F(StartupProcess, DemoEmployeeSignsInAndARestartSignsInFromTheStoredUser)
{
    {
        TelvanaProcess app;
        ASSERT_GE(app.waitFor("route /login"), 0) << app.seen.join('\n').toStdString();
        signInAsDemoEmployee(app);
        ASSERT_GE(app.waitFor("route /core"), 0) << app.seen.join('\n').toStdString();
    }
    // Uses the same data folder as the first process, which has ended by now. The stored user is
    // all that can take it to /core, as no sign-in command is sent.
    TelvanaProcess again;
    ASSERT_GE(again.waitFor("route /core"), 0) << again.seen.join('\n').toStdString();
    // The wait above has recorded each line up to /core, so a sign-in page shown on the way would
    // be in the list.
    EXPECT_FALSE(again.seen.contains("telvana-test: route /login"));
}

// A GET of the simulator's page at `address`; the body, or nothing.
std::optional<QByteArray> fetch(const QUrl &address)
{
    // Needs an event loop of its own, as the reply is delivered by events. The loop ends when the
    // reply finishes or after 10 s, whichever comes first.
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(address));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    std::optional<QByteArray> body;
    // The first condition tells a finished reply from a timeout, where no error has been set yet.
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
        body = reply->readAll();
    reply->deleteLater();
    return body;
}

TEST_F(StartupProcess, IdentityProviderSignInRunsAgainstTheSimulator)
{
    TelvanaProcess app;
    ASSERT_GE(app.waitFor("route /login"), 0) << app.seen.join('\n').toStdString();
    app.send("click google");
    const auto opened = app.waitForPrefix("opened ");
    ASSERT_TRUE(opened) << app.seen.join('\n').toStdString();
    const QUrl page(*opened);
    EXPECT_EQ(page.path(), "/o/oauth2/v2/auth");
    // The application made this value for this one sign-in. It has to come back unchanged in the
    // provider's link, which is checked further down.
    const QString state = QUrlQuery(page).queryItemValue("state");
    EXPECT_EQ(state.size(), 32);

    // The employee picks an account on the provider's page; the browser hands
    // its link to the application.
    const auto body = fetch(page);
    ASSERT_TRUE(body);
    // Finds the page's entry for this employee and captures its href, up to the closing quote.
    const QRegularExpression entry(QStringLiteral("data-login=\"anna.petrova\" href=\"([^\"]+)\""));
    const auto match = entry.match(QString::fromUtf8(*body));
    ASSERT_TRUE(match.hasMatch()) << body->toStdString();
    // In HTML an ampersand inside an attribute is written as an entity. So "code=1&amp;state=x"
    // has to become "code=1&state=x" before it can be used as a link.
    const QString link = match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    EXPECT_TRUE(link.endsWith(QStringLiteral("state=") + state)) << link.toStdString();
    ASSERT_TRUE(app.handOver(link));

    QElapsedTimer timer;
    timer.start();
    bool tapped = false;
    // As in the sign-in with a password, the tap is repeated until the account list is there to
    // answer it.
    while (!tapped && timer.elapsed() < 15000) {
        app.send("tap 4021 anna_1001");
        tapped = app.waitFor("tap ok", 300) >= 0;
    }
    ASSERT_TRUE(tapped) << app.seen.join('\n').toStdString();
    ASSERT_GE(app.waitFor("route /core"), 0) << app.seen.join('\n').toStdString();
}

TEST_F(StartupProcess, BrokenStoreFileIsDeletedAndTheSignInPageShows)
{
    // The application has not run in this fresh data folder, so the parent folder must be made
    // before the file can be written.
    QDir().mkpath(QFileInfo(storeFile()).absolutePath());
    QFile broken(storeFile());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The text breaks off inside a string, so the file exists and can be read but is not valid
    // JSON.
    broken.write("{\"tvl.x\": \"unterminated");
    broken.close();
    {
        TelvanaProcess app;
        ASSERT_GE(app.waitFor("route /login"), 0) << app.seen.join('\n').toStdString();
    }
    EXPECT_TRUE(openStore()->get("app_info")); // the store started empty and works
}

TEST_F(StartupProcess, StoreThatCannotBeOpenedEndsTheStartWithAMessage)
{
    // A folder at this path cannot be opened or replaced as a file, so the store fails at a point
    // that deleting broken content does not solve.
    QDir().mkpath(storeFile()); // a folder where the file belongs
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert(
        "TELVANA_INSTANCE_SOCKET", QStringLiteral("telvana-startup-fail-%1").arg(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TELVANA_PATH), {});
    // No quit command is sent: the process has to end by itself, and a message box or a hanging
    // event loop would run into the bound.
    ASSERT_TRUE(process.waitForFinished(15000));
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("telvana: start-up failed:"));
}

} // namespace
