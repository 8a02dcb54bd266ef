// Start-up cost of the telvana process next to a bare Qt Widgets window on
// the same machine: the time from process start to the first painted frame,
// and the resident memory at the sign-in page (ten seconds after start) and
// once signed in.
//   bench_startup [runs]        (QT_QPA_PLATFORM=offscreen unless set)
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb bench_startup
// Under an X server the first frame is also taken as the server sees it: from
// the process's start to the first damage of its first mapped window.
// Each run uses a fresh home folder. Figures are medians.

#include "support/first_damage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace
{

qint64 rssKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

struct Sample {
    double paintMs = -1;
    // The first damage of the first mapped window, as the X server saw it.
    double damageMs = -1;
    // The first paint of the page of the route waited for ("painted <route>").
    double routePaintMs = -1;
    double rssMiB = -1;
};

// Starts the program, waits for its first paint and then for `settledOn`
// (a "telvana-test:" line), and reads its resident memory `settleMs` after
// the start (at least 300 ms after it settled).
Sample measure(const QString &program, const QStringList &arguments, const QString &settledOn, const QString &home,
    FirstDamageWatch &damage, int settleMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("TELVANA_TEST_HOOKS", "1");
    env.insert("TELVANA_INSTANCE_SOCKET", QStringLiteral("telvana-bench-%1").arg(QCoreApplication::applicationPid()));
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer timer;
    damage.start(std::chrono::steady_clock::now());
    timer.start();
    process.start(program, arguments);
    Sample sample;
    bool settled = settledOn.isEmpty();
    while (timer.elapsed() < 20000 && (sample.paintMs < 0 || !settled)) {
        if (!process.canReadLine() && !process.waitForReadyRead(50))
            continue;
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line == QLatin1String("telvana-test: painted") && sample.paintMs < 0)
                sample.paintMs = double(timer.nsecsElapsed()) / 1e6;
            if (!settledOn.isEmpty() && line == QStringLiteral("telvana-test: ") + settledOn)
                settled = true;
            if (settledOn.startsWith(QLatin1String("painted ")) && line == QStringLiteral("telvana-test: ") + settledOn)
                sample.routePaintMs = double(timer.nsecsElapsed()) / 1e6;
        }
    }
    if (damage.available())
        sample.damageMs = damage.waitMs(std::max<int>(0, 20000 - int(timer.elapsed())));
    QEventLoop wait;
    QTimer::singleShot(std::max<qint64>(300, settleMs - timer.elapsed()), &wait, &QEventLoop::quit);
    wait.exec();
    if (settled)
        sample.rssMiB = double(rssKiB(process.processId())) / 1024.0;
    process.write("quit\n");
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    return sample;
}

// Signs the demo employee in through the sign-in page (simulator on the
// local profile's ports), so that the next start finds a stored user.
bool signIn(const QString &program, const QString &home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("TELVANA_TEST_HOOKS", "1");
    env.insert(
        "TELVANA_INSTANCE_SOCKET", QStringLiteral("telvana-bench-signin-%1").arg(QCoreApplication::applicationPid()));
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);
    process.start(program, {});
    QElapsedTimer timer;
    timer.start();
    bool typed = false;
    bool signedIn = false;
    while (timer.elapsed() < 20000 && !signedIn) {
        process.waitForReadyRead(200);
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line == "telvana-test: route /login" && !typed) {
                typed = true;
                process.write("username anna.petrova\npassword demo-password\nclick login\n");
            }
            if (line == "telvana-test: route /core")
                signedIn = true;
        }
        if (typed && !signedIn)
            process.write("tap 4021 anna_1001\n");
    }
    process.write("quit\n");
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    return signedIn;
}

double median(std::vector<double> values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString telvana = QStringLiteral(TELVANA_BINARY_DIR "/src/telvana");
    const QString bareWindow = QStringLiteral(TELVANA_BINARY_DIR "/bench/bench_bare_window");
    FirstDamageWatch damage;
    // The simulator on the local profile's ports, unless one runs already.
    QProcess simulator;
    simulator.start(
        QStringLiteral(TELVANA_BINARY_DIR "/tools/simulator/telvana-simulator"), { "--port-base", "18080" });
    simulator.waitForReadyRead(5000);

    std::vector<double> barePaint, bareDamage, bareRss, appPaint, appDamage, loginRss, corePaint, corePagePaint,
        coreRss;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir bareHome, loginHome, coreHome;
        // Resident memory is read ten seconds after start, once the start-up
        // work deferred past the first frame has run.
        const Sample bare = measure(bareWindow, {}, {}, bareHome.path(), damage, 10000);
        barePaint.push_back(bare.paintMs);
        bareDamage.push_back(bare.damageMs);
        bareRss.push_back(bare.rssMiB);
        const Sample login = measure(telvana, {}, "route /login", loginHome.path(), damage, 10000);
        appPaint.push_back(login.paintMs);
        appDamage.push_back(login.damageMs);
        loginRss.push_back(login.rssMiB);
        if (!signIn(telvana, coreHome.path()))
            std::fprintf(stderr, "sign-in failed: is the simulator running on 127.0.0.1:18080?\n");
        const Sample core = measure(telvana, {}, "painted /core", coreHome.path(), damage, 0);
        corePaint.push_back(core.paintMs);
        corePagePaint.push_back(core.routePaintMs);
        coreRss.push_back(core.rssMiB);
    }
    const double bare = median(barePaint);
    const double first = median(appPaint);
    const double bareFrame = median(bareDamage);
    const double appFrame = median(appDamage);
    std::printf("runs: %d (medians)\n", runs);
    std::printf("%-34s %12s %14s %12s\n", "", "first paint", "first frame", "RSS");
    std::printf("%-34s %9.1f ms %11.1f ms %8.1f MiB\n", "bare Qt 6 Widgets window", bare, bareFrame, median(bareRss));
    std::printf("%-34s %9.1f ms %11.1f ms %8.1f MiB\n", "telvana, sign-in page", first, appFrame, median(loginRss));
    std::printf(
        "%-34s %9.1f ms %14s %8.1f MiB\n", "telvana, signed in (stored user)", median(corePaint), "", median(coreRss));
    std::printf("%-34s %9.1f ms\n", "telvana, main page first painted", median(corePagePaint));
    std::printf("first paint / bare window: %.2f", bare > 0 ? first / bare : -1.0);
    if (damage.available())
        std::printf("; first frame (X server) / bare window: %.2f", bareFrame > 0 ? appFrame / bareFrame : -1.0);
    else
        std::printf("; no X server with DAMAGE: first frames not taken");
    std::printf(
        "\ntargets: first frame <= 1.5x the bare window; RSS <= 45 MiB at the sign-in page, <= 66 MiB signed in\n");
    simulator.terminate();
    simulator.waitForFinished(3000);
    return 0;
}
