// The messenger end to end: the real application on its own X server, signed
// in as the demo employee against the simulator, whose demo project keeps a
// queue of waiting client dialogs. Tab 0 lists them; a dialog is taken,
// answered in its chat and closed, and the simulator's state follows.

#include "e2e_helpers.h"

#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

// The first dialog of the simulator's demo queue and its client's message.
const QString kQueuedDialog = QStringLiteral("dlg-queue-1");
const QString kQueuedClient = QStringLiteral("Telegram client 5531044");
const QString kClientMessage = QStringLiteral("Hello, I have a question");

class MessengerEndToEnd : public SignedInEndToEnd<MessengerEndToEnd>
{
public:
    static E2eOptions sessionOptions() { return {}; }

protected:
    void beforeApp() override
    {
        ASSERT_TRUE(control.post(QStringLiteral("dialogs/reset"))) << "the simulator did not answer";
    }

    // The ids of the simulator's open dialogs and the length of its queue.
    std::pair<QStringList, int> serverDialogs()
    {
        QStringList opened;
        const auto state = control.post(QStringLiteral("dialogs/state"));
        if (!state)
            return { opened, -1 };
        for (const auto &dialog : (*state)["opened"])
            opened << QString::fromStdString(dialog.value("id", std::string()));
        return { opened, int((*state)["queue"].size()) };
    }

    SimulatorControl control;
};

TEST_F(MessengerEndToEnd, TakesADialogFromTheQueueAnswersTheClientAndClosesIt)
{
    ASSERT_TRUE(app->click(QStringLiteral("navTab0"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("MessengerView"))) << app->screen();
    // The demo queue holds three waiting dialogs.
    EXPECT_EQ(app->waitText(QStringLiteral("messengerQueueCount"), QStringLiteral("New requests: 3")),
        QStringLiteral("New requests: 3"))
        << app->screen();

    // A client writes in: the count follows live.
    ASSERT_TRUE(control.post(QStringLiteral("dialogs/arrive"),
        { { "integrationName", "viber" }, { "userName", "Late client" }, { "lastMessage", "Anyone?" } }));
    EXPECT_EQ(app->waitText(QStringLiteral("messengerQueueCount"), QStringLiteral("New requests: 4")),
        QStringLiteral("New requests: 4"))
        << app->screen();

    // Taking moves the first waiting dialog into the list.
    ASSERT_TRUE(app->click(QStringLiteral("takeDialog"))) << app->transcript();
    const QString tile = QStringLiteral("messengerTile:") + kQueuedDialog;
    ASSERT_TRUE(app->waitShown(tile)) << app->screen();
    EXPECT_EQ(app->waitText(QStringLiteral("messengerQueueCount"), QStringLiteral("New requests: 3")),
        QStringLiteral("New requests: 3"))
        << app->screen();
    const auto row = app->text(tile);
    ASSERT_TRUE(row) << app->transcript();
    EXPECT_TRUE(row->contains(kQueuedClient)) << row->toStdString();
    EXPECT_TRUE(row->contains(kClientMessage)) << row->toStdString();
    EXPECT_TRUE(serverDialogs().first.contains(kQueuedDialog));

    // Its chat opens on a tap and shows what the client wrote.
    ASSERT_TRUE(app->click(tile)) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("MessengerDialogView:") + kQueuedDialog)) << app->transcript();
    EXPECT_EQ(app->waitText(QStringLiteral("dialogTitleName"), kQueuedClient), kQueuedClient) << app->screen();
    const QString shown = waitTextContaining(*app, QStringLiteral("dialogChat"), kClientMessage);
    EXPECT_TRUE(shown.contains(kClientMessage)) << shown.toStdString() << app->screen();

    // The reply goes to the service and comes back into the chat once.
    const QString reply = QStringLiteral("Good afternoon, how can I help you?");
    ASSERT_TRUE(app->type(QStringLiteral("dialogChat"), reply)) << app->transcript();
    ASSERT_TRUE(app->click(QStringLiteral("chatSend"))) << app->transcript();
    QStringList sent;
    EXPECT_TRUE(eventually([&] {
        sent.clear();
        if (const auto history
            = control.post(QStringLiteral("history/state"), { { "dialogId", kQueuedDialog.toStdString() } }))
            for (const auto &text : (*history)["sent"])
                sent << QString::fromStdString(text.get<std::string>());
        return !sent.isEmpty();
    })) << app->transcript();
    EXPECT_EQ(sent, QStringList { reply });
    // Shown once: neither left in the field nor doubled by the echo.
    const QString withReply = waitTextContaining(*app, QStringLiteral("dialogChat"), reply);
    EXPECT_EQ(withReply.count(reply), 1) << withReply.toStdString();

    // Closing asks first; "Yes" ends the dialog at the service and leaves the chat.
    ASSERT_TRUE(app->click(QStringLiteral("dialogCloseButton"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("closeDialogConfirmation"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("closeDialogConfirmation/yes"))) << app->transcript();
    EXPECT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();
    EXPECT_TRUE(app->waitGone(tile)) << app->screen();
    EXPECT_TRUE(eventually([&] { return !serverDialogs().first.contains(kQueuedDialog); }));
    EXPECT_EQ(serverDialogs().second, 3);
    EXPECT_EQ(app->text(QStringLiteral("messengerQueueCount")), QStringLiteral("New requests: 3"));
}

} // namespace
