#include "app/app_mobile_call_screen.h"
#include "app/app_permissions_manager.h"
#include "app/app_push_manager.h"
#include "app/tools.h"
#include "app/unsupported_permissions_manager.h"
#include "support/await.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// The process log has no logger in these tests: its lines go to the
// developer log, i.e. Qt's message handler, where they are collected.
QStringList g_messages;

// Qt takes a plain function pointer as handler, which cannot carry the fixture along; this is why
// the messages sit in a global list.
void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages.append(message);
}

class PlatformStubs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        // Qt returns the handler that was active before. TearDown() must put it back, or later
        // tests in the same process would go on logging into g_messages; a null value restores
        // Qt's default handler.
        m_previous = qInstallMessageHandler(collect);
    }
    void TearDown() override { qInstallMessageHandler(m_previous); }

    // The one warning logged, with the tag's identity taken out.
    QString lastWarning() const
    {
        // An empty text makes a comparison fail with a readable difference when nothing was
        // logged, where last() on an empty list would be invalid.
        if (g_messages.isEmpty())
            return {};
        QString text = g_messages.last();
        // The number after the @ differs between objects and runs. For example,
        // "UnsupportedPushManager@123:getPushToken" becomes "UnsupportedPushManager:getPushToken".
        return text.replace(QRegularExpression(QStringLiteral("@\\d+:")), QStringLiteral(":"));
    }

    QtMessageHandler m_previous = nullptr;
};

TEST_F(PlatformStubs, PermissionsAreAllFalseAndEachOperationWarns)
{
    UnsupportedPermissionsManager manager;
    EXPECT_TRUE(manager.isPlatformCompliant());
    // A value-initialised AppPermissions stands for nothing granted.
    EXPECT_EQ(QCoro::waitFor(manager.check()), AppPermissions {});
    EXPECT_EQ(lastWarning(), QStringLiteral("UnsupportedPermissionsManager:check"));
    EXPECT_EQ(test::waitOrThrow(manager.request()), std::nullopt);
    EXPECT_EQ(lastWarning(), QStringLiteral("UnsupportedPermissionsManager:request"));
    test::waitOrThrow(manager.requestForDebug());
    EXPECT_EQ(lastWarning(), QStringLiteral("UnsupportedPermissionsManager:requestForDebug"));
}

TEST_F(PlatformStubs, TheProcessPermissionsAreTheDesktopOnes)
{
    // The desktop keeps no contacts book behind a permission: always granted.
    EXPECT_TRUE(QCoro::waitFor(appPermissionsManager().check()).phone);
}

TEST_F(PlatformStubs, PushManagerIsNotCompliantAndWarnsEachTimeItIsAsked)
{
    PushManager &push = appPushManager();
    EXPECT_FALSE(push.isPlatformCompliant());
    EXPECT_FALSE(push.isPlatformCompliant());
    // Two questions give two lines: the warning is not limited to the first time. The list was
    // emptied in SetUp(), so the count covers this test only.
    EXPECT_EQ(g_messages.size(), 2);
    EXPECT_EQ(lastWarning(), QStringLiteral("UnsupportedPushManager:isPlatformCompliant"));
    // On a platform that is not compliant this completes without an exception and only logs, so a
    // caller has to look at initialized() to learn the outcome.
    test::waitOrThrow(push.ensureInitialized());
    EXPECT_FALSE(push.initialized());
    EXPECT_EQ(lastWarning(),
        QStringLiteral("UnsupportedPushManager:ensureInitialized: is not current platform (linux) compliant"));
    EXPECT_EQ(QCoro::waitFor(push.getPushToken()), std::nullopt);
    EXPECT_EQ(lastWarning(), QStringLiteral("UnsupportedPushManager:getPushToken"));
}

TEST_F(PlatformStubs, NativeCallScreenWarnsWithItsArguments)
{
    MobileCallScreen &screen = appMobileCallScreen();
    EXPECT_FALSE(screen.isPlatformCompliant());
    EXPECT_EQ(lastWarning(), QStringLiteral("UnsupportedMobileCallScreen:isPlatformCompliant"));
    // Each entry pairs a deferred call with the text it must log. The calls are wrapped in lambdas
    // because a task made here would already have run, and all the warnings would come before the
    // first comparison.
    const std::vector<std::pair<std::function<QCoro::Task<>()>, QString>> table {
        { [&] { return screen.startCall("n1", "c1", "+100", "Ann"); },
            "startCall nativeCallId:n1 callId:c1 number:+100 name:Ann" },
        { [&] { return screen.acceptIncomingCall("c1", "+100"); }, "acceptIncomingCall  callId:c1, number:+100" },
        { [&] { return screen.rejectIncomingCall("c1"); }, "rejectIncomingCall callId:c1" },
        { [&] { return screen.endCall("c1"); }, "endCall callId:c1" },
        { [&] { return screen.endAllCalls(); }, "endAllCalls" },
        { [&] { return screen.setMuted("c1", true); }, "setMuted callId:c1 shouldMute:true" },
    };
    for (const auto &[call, text] : table) {
        test::waitOrThrow(call());
        EXPECT_EQ(lastWarning(), QStringLiteral("UnsupportedMobileCallScreen:") + text);
    }
}

TEST(Tools, FullScreenIsNotImplementedOnTheDesktop)
{
    try {
        // The line after this one is reached only if the request did not throw. Another type of
        // exception is not caught here and fails the test as well.
        test::waitOrThrow(Tools::requestUseFullScreen());
        ADD_FAILURE() << "no failure";
    } catch (const UnimplementedError &error) {
        EXPECT_STREQ(error.what(), "requestUseFullScreen() has not been implemented.");
    }
}

} // namespace
