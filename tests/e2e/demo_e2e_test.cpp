// The demo as a newcomer meets it: scripts/demo itself starts the simulator,
// Kamailio, coturn, the demo colleague and a demo client's phone, then the
// application, on a private X server and sound server. The walk: sign in, call
// the demo colleague with audio and call back from the history, be called by
// scripts/demo-call and answer, find both calls in the history under the
// colleagues' names and a call to nobody there as failed, create a client from
// the main page, edit its phone, call it and send it an SMS, open a dialog the
// demo starts with and answer with a template (an empty template list shows
// its text), change the ringtone's volume, a hotkey and the language (every
// open screen follows it at once), and find them and the new client kept after
// the demo is started again.

#include "e2e_helpers.h"

#include <QFile>
#include <QProcessEnvironment>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

constexpr double kMicrophoneHz = 440;
const QString kConfirmed = QStringLiteral(" CONFIRMED");
const QString kEnded = QStringLiteral(" ENDED");
// The demo client's phone answers on this line; the new client gets its number.
const QString kClientLine = QStringLiteral("15550100101");
const QString kClientName = QStringLiteral("Marta Kovalenko");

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

    // The objectName of the first shown widget whose name starts with `prefix`.
    QString shownNameStartingWith(const QString &prefix)
    {
        for (const QString &line : app->dump()) {
            const QString name = line.section(u'|', 0, 0);
            if (name.startsWith(prefix))
                return name;
        }
        return {};
    }

    // Clicks a button that becomes enabled once the form is valid.
    bool clickWhenEnabled(const QString &selector, int ms = 10000)
    {
        return eventually([&] { return app->click(selector); }, ms);
    }

    // The SMS the simulator was asked to send.
    SimulatorControl::Json sentSms()
    {
        const auto state = control.post(QStringLiteral("sms/state"));
        return state && state->contains("sent") ? (*state)["sent"] : SimulatorControl::Json::array();
    }

    // From the main page to the notifications and sounds settings (the ringtone).
    bool openSoundSettings()
    {
        return app->click(QStringLiteral("userAvatar")) && app->waitShown(QStringLiteral("drawerSettings"))
            && app->click(QStringLiteral("drawerSettings")) && app->waitRoute(QStringLiteral("/settings"))
            && app->click(QStringLiteral("NotificationsAndSoundsSettingsView"))
            && app->waitRoute(QStringLiteral("NotificationsAndSoundsSettingsView"))
            && app->waitShown(QStringLiteral("ringtoneVolume"));
    }

    // The call history's newest row, once it holds every one of `needles`.
    // The registrar's log reaches the service's call list within a second or
    // so, and the list read at the hang-up stays cached for a few seconds:
    // coming back to the tab reads it again, as a user would.
    QString topHistoryRow(const QStringList &needles)
    {
        const QString topRow = QStringLiteral("myCallsList/callHistoryRow");
        QString row;
        eventually(
            [&] {
                if (!app->click(QStringLiteral("navTab1")) || !app->waitShown(topRow, 5000))
                    return false;
                row = app->text(topRow).value_or(QString());
                if (std::all_of(needles.begin(), needles.end(), [&](const QString &n) { return row.contains(n); }))
                    return true;
                app->click(QStringLiteral("navTab2"));
                app->waitShown(QStringLiteral("DialerView"), 5000);
                return false;
            },
            40000);
        return row;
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

    // The history lists the call under the colleague's name and extension,
    // not ours, and its call key calls the colleague again.
    {
        const QString row = topHistoryRow({ QStringLiteral("Mark Jensen"), QStringLiteral("2001") });
        ASSERT_TRUE(row.contains(QStringLiteral("Mark Jensen"))) << row.toStdString() << app->screen();
        const QString list = app->text(QStringLiteral("myCallsList")).value_or(QString());
        EXPECT_FALSE(list.contains(QStringLiteral("Anna Petrova"))) << list.toStdString();
        const int heard = int(runLog(QStringLiteral("colleague_2001.log")).size());
        ASSERT_TRUE(app->click(QStringLiteral("myCallsList/callHistoryRow/rowCallButton"))) << app->screen();
        ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"))) << app->transcript();
        EXPECT_TRUE(eventually(
            [&] { return loudLines(runLog(QStringLiteral("colleague_2001.log")), kMicrophoneHz, heard) >= 3; }, 20000))
            << runLog(QStringLiteral("colleague_2001.log")).toStdString() << app->transcript();
        ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->transcript();
        EXPECT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();
        ASSERT_TRUE(app->click(QStringLiteral("navTab2"))) << app->transcript();
        ASSERT_TRUE(app->waitShown(QStringLiteral("DialerView"))) << app->screen();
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

    // The history names the caller.
    {
        const QString row = topHistoryRow({ QStringLiteral("Sofia Russo"), QStringLiteral("2002") });
        EXPECT_TRUE(row.contains(QStringLiteral("Sofia Russo"))) << row.toStdString() << app->screen();
        ASSERT_TRUE(app->click(QStringLiteral("navTab2"))) << app->transcript();
        ASSERT_TRUE(app->waitShown(QStringLiteral("DialerView"))) << app->screen();
    }

    // A call to an extension nobody has fails, and the history says so.
    {
        if (const auto left = app->text(QStringLiteral("dialerNumber")); left && !left->isEmpty())
            for (int i = 0; i < left->size(); ++i)
                app->click(QStringLiteral("dialerDelete"));
        ASSERT_TRUE(app->type(QStringLiteral("dialerNumber"), QStringLiteral("4040"))) << app->transcript();
        ASSERT_TRUE(app->click(QStringLiteral("dialerCall"))) << app->transcript();
        ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"))) << app->transcript();
        EXPECT_TRUE(app->waitRoute(QStringLiteral("/core"), 30000)) << app->transcript();
        const QString row = topHistoryRow({ QStringLiteral("4040"), QStringLiteral("FAILED") });
        EXPECT_TRUE(row.contains(QStringLiteral("FAILED"))) << row.toStdString() << app->screen();
        EXPECT_FALSE(row.contains(QStringLiteral("00 min"))) << row.toStdString();
    }

    // A new client from the main page's create-contact button.
    ASSERT_TRUE(app->click(QStringLiteral("navTab4"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ClientsView"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("createContact"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("createContact"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ContactPageClientActionView/fullName"))) << app->screen();
    {
        const QString phone = shownNameStartingWith(QStringLiteral("direction_"));
        ASSERT_FALSE(phone.isEmpty()) << app->screen();
        ASSERT_TRUE(app->type(QStringLiteral("ContactPageClientActionView/fullName"), kClientName))
            << app->transcript();
        ASSERT_TRUE(app->type(QStringLiteral("ContactPageClientActionView/") + phone, QStringLiteral("380931112233")))
            << app->transcript();
    }
    ASSERT_TRUE(clickWhenEnabled(QStringLiteral("saveContact"))) << app->screen();
    ASSERT_TRUE(app->waitGone(QStringLiteral("ContactPageClientActionView"))) << app->screen();

    // Found by its name; its row's "Edit" takes the phone as people write it.
    ASSERT_TRUE(app->waitShown(QStringLiteral("ClientsView/search_field"))) << app->screen();
    ASSERT_TRUE(app->type(QStringLiteral("ClientsView/search_field"), QStringLiteral("Kovalenko")))
        << app->transcript();
    ASSERT_TRUE(app->waitShown(kClientName)) << app->screen();
    ASSERT_TRUE(app->click(kClientName)) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("clientRow/edit"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("clientRow/edit"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ContactPageClientActionView/fullName"))) << app->screen();
    {
        const QString phone
            = QStringLiteral("ContactPageClientActionView/") + shownNameStartingWith(QStringLiteral("direction_"));
        ASSERT_TRUE(app->type(phone, QString())) << app->transcript();
        ASSERT_TRUE(app->key(QStringLiteral("Ctrl+A"))) << app->transcript();
        ASSERT_TRUE(app->key(QStringLiteral("Backspace"))) << app->transcript();
        ASSERT_TRUE(app->type(phone, QStringLiteral("+1 (555) 010-01-01"))) << app->transcript();
    }
    ASSERT_TRUE(clickWhenEnabled(QStringLiteral("saveContact"))) << app->screen();
    ASSERT_TRUE(app->waitGone(QStringLiteral("ContactPageClientActionView"))) << app->screen();
    {
        const QString row
            = waitTextContaining(*app, QStringLiteral("ClientsView/clientsColumn"), QStringLiteral("+1 555-010-0101"));
        EXPECT_TRUE(row.contains(kClientName) && row.contains(QStringLiteral("+1 555-010-0101"))) << row.toStdString();
    }

    // Its page calls the new number: the client's phone rings, answers and hears us.
    ASSERT_TRUE(app->click(kClientName)) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("clientRow/contact_information"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("clientRow/contact_information"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ContactPageClientView"))) << app->screen();
    EXPECT_EQ(app->text(QStringLiteral("ContactPageClientView/value")), QStringLiteral("+1 555-010-0101"));
    {
        const int heard = int(runLog(QStringLiteral("client_phone.log")).size());
        ASSERT_TRUE(app->click(QStringLiteral("ContactPageClientView/call"))) << app->transcript();
        ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"))) << app->transcript();
        EXPECT_EQ(
            app->waitText(QStringLiteral("callStatus"), QStringLiteral("Progress"), 20000), QStringLiteral("Progress"))
            << app->screen();
        EXPECT_TRUE(eventually(
            [&] { return loudLines(runLog(QStringLiteral("client_phone.log")), kMicrophoneHz, heard) >= 3; }, 20000))
            << runLog(QStringLiteral("client_phone.log")).toStdString();
        EXPECT_TRUE(runLog(QStringLiteral("client_phone.log")).mid(heard).contains(QStringLiteral("from=anna_1001")))
            << runLog(QStringLiteral("client_phone.log")).toStdString();
        ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->transcript();
        ASSERT_TRUE(app->waitRoute(QStringLiteral("ContactPageClientView"))) << app->transcript();
    }

    // Its page writes it an SMS, sent from the number the user picks.
    {
        const QString text = QStringLiteral("Hello Marta, your order is ready");
        ASSERT_TRUE(app->waitShown(QStringLiteral("ContactPageClientView/sms"))) << app->screen();
        ASSERT_TRUE(app->click(QStringLiteral("ContactPageClientView/sms"))) << app->transcript();
        ASSERT_TRUE(app->waitRoute(QStringLiteral("SMSMessengerDialogChatView"))) << app->transcript();
        ASSERT_TRUE(app->waitShown(QStringLiteral("chatSend"))) << app->screen();
        ASSERT_TRUE(app->type(QStringLiteral("SMSMessengerDialogChatView"), text)) << app->transcript();
        ASSERT_TRUE(app->click(QStringLiteral("chatSend"))) << app->transcript();
        ASSERT_TRUE(app->waitShown(QStringLiteral("smsSenderSheet"))) << app->screen();
        ASSERT_TRUE(app->click(QStringLiteral("smsSender:+14155550100"))) << app->screen();
        SimulatorControl::Json sent;
        EXPECT_TRUE(eventually([&] {
            sent = sentSms();
            return !sent.empty();
        })) << app->transcript();
        ASSERT_EQ(sent.size(), 1u) << sent.dump();
        EXPECT_EQ(sent[0].value("text", std::string()), text.toStdString());
        EXPECT_EQ(sent[0].value("dialogId", std::string()), "sms-" + kClientLine.toStdString());
        EXPECT_TRUE(waitTextContaining(*app, QStringLiteral("SMSMessengerDialogChatView"), text).contains(text))
            << app->screen();
    }
    // Back to the main page.
    ASSERT_TRUE(app->click(QStringLiteral("pageBack"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("ContactPageClientView"))) << app->transcript();
    ASSERT_TRUE(app->click(QStringLiteral("pageBack"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();

    // Open a dialog the demo starts with: its messages show.
    ASSERT_TRUE(app->click(QStringLiteral("navTab0"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("MessengerView"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("messengerTile:dlg-5001"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("messengerTile:dlg-5001"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("MessengerDialogView:dlg-5001"))) << app->transcript();
    const QString shown = waitTextContaining(*app, QStringLiteral("dialogChat"), QStringLiteral("Thank you!"));
    EXPECT_TRUE(shown.contains(QStringLiteral("Hello, is my order shipped?"))) << shown.toStdString() << app->screen();

    // A project without templates: the sheet says what they are and where they are made.
    ASSERT_TRUE(control.post(QStringLiteral("script"),
        { { "method", "getProjectTemplates" },
            { "result",
                { { "templates", SimulatorControl::Json::array() },
                    { "languagesList", SimulatorControl::Json::array() } } } }));
    ASSERT_TRUE(app->click(QStringLiteral("chatAttach"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("attachSourceSheet"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("Templates"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("templatesEmptyText"))) << app->screen();
    EXPECT_EQ(app->text(QStringLiteral("templatesEmptyText")),
        QStringLiteral("Templates are quick replies for communicating with clients. They are currently not added. To "
                       "activate, create them in your personal account in the Telvana section"));
    ASSERT_TRUE(app->click(QStringLiteral("templatesClose"))) << app->transcript();
    ASSERT_TRUE(app->waitGone(QStringLiteral("templatesSheet"))) << app->screen();
    ASSERT_TRUE(control.post(QStringLiteral("reset")));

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

    // The ringtone's volume, a hotkey and the language: chosen in the settings,
    // saved to the service on the way back.
    ASSERT_TRUE(app->click(QStringLiteral("pageBack"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();
    ASSERT_TRUE(openSoundSettings()) << app->screen();
    ASSERT_TRUE(app->key(QStringLiteral("PgDown"), QStringLiteral("ringtoneVolume"))) << app->transcript();
    EXPECT_EQ(app->waitText(QStringLiteral("ringtoneVolumeValue"), QStringLiteral("90.0")), QStringLiteral("90.0"));
    ASSERT_TRUE(app->click(QStringLiteral("pageBack"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("/settings"))) << app->transcript();
    // The hotkey that answers a call, off at first, switched on.
    ASSERT_TRUE(app->click(QStringLiteral("HotkeysSettingsView"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("answerCall"))) << app->screen();
    EXPECT_TRUE(eventually([&] { return app->checked(QStringLiteral("answerCall")) == false; }, 5000)) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("Answer call"))) << app->transcript();
    EXPECT_TRUE(eventually([&] { return app->checked(QStringLiteral("answerCall")) == true; }, 5000)) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("pageBack"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("/settings"))) << app->transcript();
    ASSERT_TRUE(app->click(QStringLiteral("ApplicationSettingsView"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("language"))) << app->screen();
    ASSERT_TRUE(app->choose(QStringLiteral("language"), QStringLiteral("Ukrainian"))) << app->transcript();
    const QString ukrainian = QStringLiteral("Українська");
    EXPECT_TRUE(waitTextContaining(*app, QStringLiteral("language"), ukrainian).contains(ukrainian)) << app->screen();
    // Every open screen speaks it at once: this page, the settings menu and
    // the main page under them.
    EXPECT_EQ(app->waitText(QStringLiteral("pageTitle"), QStringLiteral("Налаштування застосунку")),
        QStringLiteral("Налаштування застосунку"));
    ASSERT_TRUE(app->click(QStringLiteral("pageBack"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("/settings"))) << app->transcript();
    EXPECT_EQ(
        app->waitText(QStringLiteral("pageTitle"), QStringLiteral("Налаштування")), QStringLiteral("Налаштування"));
    EXPECT_EQ(app->text(QStringLiteral("NotificationsAndSoundsSettingsView")), QStringLiteral("Сповіщення та звуки"));
    ASSERT_TRUE(app->click(QStringLiteral("pageBack"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();
    EXPECT_EQ(app->waitText(QStringLiteral("coreTitle"), QStringLiteral("Месенджери")), QStringLiteral("Месенджери"));
    ASSERT_TRUE(app->waitShown(QStringLiteral("Налаштування успішно збережено"))) << app->screen();

    // The demo ends and starts again, the simulator too: still Ukrainian.
    ASSERT_TRUE(quitAndWait()) << "the demo did not end";
    app = session->startDemo();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("/core"), 60000)) << app->transcript();
    ASSERT_TRUE(openSoundSettings()) << app->screen();
    EXPECT_EQ(app->waitText(QStringLiteral("ringtoneVolumeValue"), QStringLiteral("90.0")), QStringLiteral("90.0"));
    // The page speaks Ukrainian: the language came back with the settings.
    EXPECT_EQ(app->waitText(QStringLiteral("pageTitle"), QStringLiteral("Сповіщення та звуки")),
        QStringLiteral("Сповіщення та звуки"))
        << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("pageBack"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("/settings"))) << app->transcript() << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("HotkeysSettingsView"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("answerCall"))) << app->screen();
    EXPECT_TRUE(eventually([&] { return app->checked(QStringLiteral("answerCall")) == true; }, 5000)) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("pageBack"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("/settings"))) << app->transcript();
    ASSERT_TRUE(app->click(QStringLiteral("ApplicationSettingsView"))) << app->transcript();
    EXPECT_TRUE(waitTextContaining(*app, QStringLiteral("language"), ukrainian).contains(ukrainian)) << app->screen();
    // The client made before the restart is still there.
    ASSERT_TRUE(app->click(QStringLiteral("pageBack"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("/settings"))) << app->transcript();
    ASSERT_TRUE(app->click(QStringLiteral("pageBack"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();
    ASSERT_TRUE(app->click(QStringLiteral("navTab4"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ClientsView/search_field"))) << app->screen();
    ASSERT_TRUE(app->type(QStringLiteral("ClientsView/search_field"), QStringLiteral("Kovalenko")))
        << app->transcript();
    EXPECT_TRUE(app->waitShown(kClientName)) << app->screen();
}

} // namespace
