// System-wide hotkeys on a real X server (Xvfb) pressed with xdotool.
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Each test gets its own X server and a separate probe process. The probe prints a line for each
// action it runs, and the test reads those lines from its standard output.
class X11Hotkeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFileInfo(QStringLiteral(XVFB_PATH)).isExecutable()
            || !QFileInfo(QStringLiteral(XDOTOOL_PATH)).isExecutable())
            GTEST_SKIP() << "Xvfb or xdotool missing";
        xvfb.setProgram(QStringLiteral(XVFB_PATH));
        // With -displayfd 1 the server picks a free display number itself and writes it to its
        // standard output once it is listening, so parallel runs do not collide.
        xvfb.setArguments({ QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24") });
        xvfb.start();
        ASSERT_TRUE(xvfb.waitForStarted(5000));
        ASSERT_TRUE(xvfb.waitForReadyRead(10000));
        // The line holds just the number, so "99\n" becomes ":99".
        display = QStringLiteral(":") + QString::fromUtf8(xvfb.readLine().trimmed());
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    void TearDown() override
    {
        // Also runs after a skipped or failed SetUp, hence the state checks. The probe ends before
        // the server it is connected to.
        if (probe.state() != QProcess::NotRunning) {
            probe.kill();
            probe.waitForFinished(3000);
        }
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            xvfb.waitForFinished(3000);
        }
    }
    void startProbe(bool acceptEnabled)
    {
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("PROBE_ACCEPT_ENABLED"), acceptEnabled ? QStringLiteral("1") : QStringLiteral("0"));
        probe.setProcessEnvironment(e);
        probe.start(QStringLiteral(PROBE_PATH));
        ASSERT_TRUE(probe.waitForStarted(5000));
        ASSERT_TRUE(probe.waitForReadyRead(10000));
        // Waiting for this line makes sure both grabs exist before a key is pressed. It reads 1 1
        // even with accepting switched off, since the switch does not prevent registration.
        ASSERT_EQ(probe.readLine().trimmed(), "registered 1 1");
    }
    void press(const QString &keys)
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(env);
        xdotool.start(QStringLiteral(XDOTOOL_PATH), { QStringLiteral("key"), keys });
        ASSERT_TRUE(xdotool.waitForFinished(5000));
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    }
    QByteArray output(int expectedLines)
    {
        QByteArray out;
        // Stops early once enough lines have arrived and gives up after 20 rounds of 100 ms, about
        // 2 seconds.
        for (int i = 0; i < 20 && out.count('\n') < expectedLines; ++i) {
            probe.waitForReadyRead(100);
            out += probe.readAll();
        }
        return out;
    }

    QProcess xvfb, probe;
    QString display;
    QProcessEnvironment env;
};

TEST_F(X11Hotkeys, GrabbedCombinationsReachTheirActions)
{
    startProbe(true);
    press(QStringLiteral("ctrl+shift+a"));
    press(QStringLiteral("ctrl+shift+d"));
    press(QStringLiteral("ctrl+a")); // not ours
    EXPECT_EQ(output(2), QByteArray("pickup\ndecline\n"));
}

TEST_F(X11Hotkeys, DisabledActionDoesNothing)
{
    startProbe(false);
    press(QStringLiteral("ctrl+shift+a"));
    press(QStringLiteral("ctrl+shift+d"));
    // The accept combination was pressed first, so a wrongly run pickup would be printed ahead of
    // this line.
    EXPECT_EQ(output(1), QByteArray("decline\n"));
}

} // namespace
