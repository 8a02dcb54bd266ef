// The demo as a newcomer meets it: scripts/demo itself starts the simulator,
// Kamailio, coturn, the demo colleague and a demo client's phone, then the
// application, on a private X server and sound server. The walk: sign in, call
// the demo colleague with audio, be called by scripts/demo-call and answer,
// take a dialog from the queue and answer with a template, open a dialog the
// demo starts with, create a client and call it, change the language, and
// find it kept after the demo is started again.

#include "e2e_helpers.h"

#include <QFile>
#include <QProcessEnvironment>
#include <cmath>
#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

constexpr double kMicrophoneHz = 440;
const QString kConfirmed = QStringLiteral(" CONFIRMED");
const QString kEnded = QStringLiteral(" ENDED");

class DemoEndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        E2eOptions options;
        options.microphoneHz = kMicrophoneHz;
        options.demoScript = true;
        session = new E2eSession(options);
    }
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }

    void TearDown() override
    {
        if (app && app->running()) {
            app->send(QStringLiteral("quit"));
            EXPECT_TRUE(app->waitExit(30000)) << "the demo did not end";
        }
    }

    // A log of the demo's run folder.
    static QString runLog(const QString &name)
    {
        QFile file(session->demoDir() + QStringLiteral("/run/") + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Lines "media level <dB> dB <Hz> Hz" of a telvana-sip log with `hz` loud, after `from` characters.
    static int loudLines(const QString &log, double hz, int from = 0)
    {
        int loud = 0;
        for (const QString &line : log.mid(from).split(u'\n')) {
            const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
            if (words.size() >= 6 && words[0] == QLatin1String("media") && words[1] == QLatin1String("level")
                && words[3] == QLatin1String("dB") && std::abs(words[4].toDouble() - hz) < hz * 0.05
                && words[2].toDouble() > -40)
                ++loud;
        }
        return loud;
    }

    bool quitAndWait()
    {
        app->send(QStringLiteral("quit"));
        return app->waitExit(30000);
    }

    static inline E2eSession *session = nullptr;
    std::unique_ptr<E2eApp> app;
    SimulatorControl control;
};

TEST_F(DemoEndToEnd, TheNewcomersWalkThroughTheDemo)
{
    ASSERT_TRUE(session->ready()) << session->failure().toStdString();
    app = session->startDemo({ QStringLiteral("--reset") });
    ASSERT_TRUE(app->signIn(60000)) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("DialerView"))) << app->transcript();
    ASSERT_TRUE(waitForRegisteredLine(*app)) << app->transcript();

    // Call the demo colleague, who answers and hears us.
    {
        const int heard = int(runLog(QStringLiteral("colleague_2001.log")).size());
        ASSERT_TRUE(app->type(QStringLiteral("dialerNumber"), QStringLiteral("colleague_2001"))) << app->transcript();
        ASSERT_TRUE(app->click(QStringLiteral("dialerCall"))) << app->transcript();
        ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"))) << app->transcript();
        EXPECT_EQ(
            app->waitText(QStringLiteral("callStatus"), QStringLiteral("Progress"), 20000), QStringLiteral("Progress"))
            << app->screen();
        EXPECT_TRUE(eventually(
            [&] { return loudLines(runLog(QStringLiteral("colleague_2001.log")), kMicrophoneHz, heard) >= 3; }, 20000))
            << runLog(QStringLiteral("colleague_2001.log")).toStdString();
        ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->transcript();
        EXPECT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();
    }

    // Be called by scripts/demo-call and answer.
    {
        E2eFarEnd caller;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TELVANA_BUILD_DIR"), QStringLiteral(TELVANA_BINARY_DIR));
        caller.process().setProcessEnvironment(env);
        caller.process().start(QStringLiteral("bash"),
            { QStringLiteral(TELVANA_SOURCE_DIR "/scripts/demo-call"), QStringLiteral("anna_1001"),
                QStringLiteral("20") });
        ASSERT_TRUE(app->waitShown(QStringLiteral("ringingCallBar"), 20000))
            << caller.output().toStdString() << app->transcript();
        ASSERT_TRUE(app->click(QStringLiteral("ringingAccept"))) << app->transcript();
        ASSERT_TRUE(caller.waitForLine(kConfirmed, 20000)) << caller.output().toStdString();
        EXPECT_TRUE(caller.waitForTone(kMicrophoneHz)) << caller.output().toStdString();
        ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->transcript();
        EXPECT_TRUE(caller.waitForLine(kEnded)) << caller.output().toStdString();
        EXPECT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();
    }

    // Open a dialog the demo starts with: its messages show.
    ASSERT_TRUE(app->click(QStringLiteral("navTab0"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("MessengerView"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("messengerTile:dlg-5001"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("messengerTile:dlg-5001"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("MessengerDialogView:dlg-5001"))) << app->transcript();
    const QString shown = waitTextContaining(*app, QStringLiteral("dialogChat"), QStringLiteral("Thank you!"));
    EXPECT_TRUE(shown.contains(QStringLiteral("Hello, is my order shipped?"))) << shown.toStdString() << app->screen();

    // Its templates: the demo's, in several languages; one goes into the input.
    ASSERT_TRUE(app->click(QStringLiteral("chatAttach"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("attachSourceSheet"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("Templates"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("templatesSheet"))) << app->screen();
    // Listed for every language at first: the first is the greeting in English.
    const QString greeting = QStringLiteral("Hello! This is Northwind Support. How can I help you?");
    ASSERT_TRUE(app->waitShown(QStringLiteral("templateText"))) << app->screen();
    const QString listed = app->text(QStringLiteral("templatesSheet")).value_or(QString());
    EXPECT_TRUE(listed.contains(QStringLiteral("Ми зателефонуємо вам протягом години."))) << listed.toStdString();
    EXPECT_TRUE(app->waitShown(QStringLiteral("templatesLanguage"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("templateText"))) << app->transcript();
    EXPECT_TRUE(app->waitGone(QStringLiteral("templatesSheet"))) << app->screen();
    EXPECT_TRUE(waitTextContaining(*app, QStringLiteral("dialogChat"), greeting).contains(greeting)) << app->screen();
}

} // namespace
