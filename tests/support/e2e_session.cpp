/*
 * Runs the programs around an end-to-end test as child processes and drives the application by
 * exchanging text lines with it. A LineProcess turns a child's merged output into a growing list
 * of lines, and waitUntil() keeps the event loop turning so that the list fills while a condition
 * is checked. E2eApp writes a command, remembers how many lines there were before it, and scans
 * from there for a prefixed answer that no earlier call has taken. E2eSession starts the display,
 * the sound server, the simulator and Kamailio in that order, records the first failure, and then
 * builds the environments and arguments of the applications, far ends and speakers it hands out.
 */
#include "support/e2e_session.h"

#include "support/e2e_speaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>

#if !defined(TELVANA_E2E_APP) || !defined(TELVANA_E2E_SIMULATOR) || !defined(TELVANA_E2E_SIP_TOOL)                     \
    || !defined(TELVANA_E2E_KAMAILIO_CTL) || !defined(TELVANA_E2E_SIMULATOR_DATA) || !defined(TELVANA_E2E_DEMO_SCRIPT) \
    || !defined(TELVANA_E2E_BUILD_DIR)
#error "the end-to-end support needs the paths of the programs it starts"
#endif

namespace telvana::test
{

namespace
{

// Marks the driver's answers among the other output of the process. The prefixes given to expect()
// and expectOneOf() are compared with what follows it.
constexpr auto kDriverPrefix = "telvana-test: ";
// The local profile's service ports and the application's SIP port.
constexpr int kSimulatorPortBase = 18080;
// Handed to the Kamailio script by position, with the class's kSipTcpPort between these two: 5071,
// 5072, 5074.
constexpr int kSipWssPort = 5071;
constexpr int kSipppPort = 5074;
// How long a fixed port held by another run is waited for.
constexpr qint64 kPortWaitMs = 120000;

// The simulator's demo employee and the SIP account picked at sign-in.
constexpr auto kDemoLogin = "anna.petrova";
constexpr auto kDemoPassword = "demo-password";
constexpr auto kDemoProject = "4021";
// startKamailio() registers this account under the domain "localhost", and signIn() picks it
// together with the project.
constexpr auto kDemoSip = "anna_1001";
constexpr auto kDemoSipPassword = "demo-sip-1001";

// Runs a helper command to its end; its output on failure.
std::optional<QString> runToEnd(const QString &program, const QStringList &arguments, int ms,
    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    // The result is an error text, so an empty optional means success and callers test
    // `!runToEnd(...)` for it. The call blocks for at most `ms` plus a second after a kill, and
    // this limit is not stretched by the time scale.
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished() is also false when the program could not be started at all, so a missing
    // program is reported as "did not finish" too.
    if (!process.waitForFinished(ms)) {
        process.kill();
        process.waitForFinished(1000);
        return program + QStringLiteral(" did not finish: ") + QString::fromUtf8(process.readAll());
    }
    // The exit code means something only after a normal exit, so a crash is checked for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAll());
    return std::nullopt;
}

} // namespace

// Waits are stretched by TELVANA_E2E_TIME_SCALE (a whole number, default 1)
// when the application runs under a slow tool such as a heap profiler.
int e2eTimeScale()
{
    // An unset or non-numeric variable reads as 0, which the lower bound turns into 1, as it does
    // a negative value. It is read once, so changing the variable later in the process has no
    // effect.
    static const int scale = std::max(1, qEnvironmentVariableIntValue("TELVANA_E2E_TIME_SCALE"));
    return scale;
}

// The condition is checked before the clock, so it is tried at least once even with `ms` 0, and
// one that already holds returns without running any events. The limit is looked at only between
// two checks: a condition that waits itself can carry the call past it. With a condition that is
// never true this is a pause that still collects the children's output.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    const qint64 limit = qint64(ms) * e2eTimeScale();
    while (!done()) {
        if (timer.elapsed() >= limit)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// ---------------------------------------------------------------------------

LineProcess::LineProcess()
{
    // Both channels are needed in one list: Xvfb writes its display number to standard output, the
    // application's driver answers on standard error.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyRead, [this] { readLines(); });
}

// The child has to end here, while the line list and the partial line still exist. They are
// destroyed before m_process, whose readyRead would otherwise still append to them.
LineProcess::~LineProcess()
{
    stop();
}

void LineProcess::readLines()
{
    // A read can end in the middle of a line. The rest stays in m_partial until its newline
    // arrives, so a line shows up in lines() only when complete, and a UTF-8 character split over
    // two reads is decoded whole. After "ab\ncd" the list has "ab" and m_partial holds "cd".
    m_partial += m_process.readAll();
    for (;;) {
        const qsizetype nl = m_partial.indexOf('\n');
        if (nl < 0)
            break;
        m_lines.append(QString::fromUtf8(m_partial.left(nl)).trimmed());
        m_partial.remove(0, nl + 1);
    }
}

int LineProcess::find(const QString &text, int from) const
{
    // A negative `from` counts as 0, and one past the end finds nothing.
    for (int i = std::max(0, from); i < m_lines.size(); ++i) {
        if (m_lines[i].contains(text))
            return i;
    }
    return -1;
}

bool LineProcess::waitForLine(const QString &text, int ms, int from)
{
    // Lines collected before the call count as well, from `from` on. To wait for a new occurrence
    // of a text, pass the present number of lines.
    return waitUntil([&] { return find(text, from) >= 0; }, ms);
}

void LineProcess::stop(int graceMs)
{
    // Makes it harmless to stop a process that was never started or has already ended, which the
    // destructors rely on.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(graceMs)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

// ---------------------------------------------------------------------------

int E2eFarEnd::loudLines(double hz, int from) const
{
    // Takes the level and the frequency from the far end's report. For a tone of 440 Hz, "media
    // level -20.5 dB 452 Hz" counts: it is above -35 dB and 12 Hz off. At 466 Hz it would not
    // count, being more than 25 Hz off, nor at exactly -35 dB.
    static const QRegularExpression re(QStringLiteral("^media level (-?[\\d.]+) dB (\\d+) Hz"));
    int n = 0;
    for (int i = std::max(0, from); i < lines().size(); ++i) {
        const auto m = re.match(lines()[i]);
        if (m.hasMatch() && m.captured(1).toDouble() > -35.0 && std::abs(m.captured(2).toDouble() - hz) <= 25.0)
            ++n;
    }
    return n;
}

bool E2eFarEnd::waitForTone(double hz, int count, int ms, int from)
{
    // The loud lines need not follow one another; quiet ones or ones with another tone in between
    // do not reset the count.
    return waitUntil([&] { return loudLines(hz, from) >= count; }, ms);
}

// ---------------------------------------------------------------------------

QString E2eApp::quoted(const QString &selector)
{
    // A selector with a space goes out in double quotes, any other as it is. The methods below
    // build the expected answers from the same form, so an answer matches only if it repeats the
    // quotes.
    return selector.contains(u' ') ? QLatin1Char('"') + selector + QLatin1Char('"') : selector;
}

void E2eApp::send(const QString &command)
{
    // The newline ends the command, so the text must not contain one. Nothing is awaited here; the
    // answer is looked for by the expect calls.
    process().write(command.toUtf8() + '\n');
}

int E2eApp::command(const QString &line)
{
    // Counted before sending, so that the same answer to an earlier command, already in the list,
    // is not mistaken for this one's.
    const int from = int(lines().size());
    send(line);
    return from;
}

// Goes through the lines in order and tries every prefix on each, so the earliest matching line
// wins, whatever the order of the prefixes. An empty result means that the time ran out or the
// process ended.
std::optional<QString> E2eApp::expectOneOf(const QStringList &prefixes, int ms, int from)
{
    std::optional<QString> found;
    waitUntil(
        [&] {
            for (int i = std::max(0, from); i < lines().size(); ++i) {
                if (m_taken.contains(i) || !lines()[i].startsWith(QLatin1String(kDriverPrefix)))
                    continue;
                const QString answer = lines()[i].mid(int(qstrlen(kDriverPrefix)));
                for (const QString &prefix : prefixes) {
                    if (answer.startsWith(prefix)) {
                        // Lines are only ever appended, so an index keeps naming the same line,
                        // and a taken one is not given out again.
                        m_taken.insert(i);
                        found = answer;
                        return true;
                    }
                }
            }
            // Ends the wait early once the process is gone. The lines were searched just before,
            // so an answer already collected is still found after the process has ended.
            return !running();
        },
        ms);
    return found;
}

std::optional<QString> E2eApp::expect(const QString &prefix, int ms, int from)
{
    const auto answer = expectOneOf({ prefix }, ms, from);
    if (!answer)
        return std::nullopt;
    // Only the rest is returned: for the prefix "tap " the answer "tap ok" gives "ok".
    return answer->mid(prefix.size());
}

bool E2eApp::click(const QString &selector, int ms)
{
    const QString s = quoted(selector);
    const int from = command(QStringLiteral("click ") + s);
    // The two refusals are awaited too, so that a missing or disabled widget fails at once instead
    // of after `ms`.
    const auto answer = expectOneOf(
        { QStringLiteral("clicked ") + s, QStringLiteral("missing ") + s, QStringLiteral("disabled ") + s }, ms, from);
    // The wait matches prefixes, so "clicked save" would also accept "clicked saveAs"; comparing
    // the whole answer rejects that one and both refusals.
    return answer && *answer == QStringLiteral("clicked ") + s;
}

bool E2eApp::type(const QString &selector, const QString &text, int ms)
{
    const QString s = quoted(selector);
    // The text goes out unquoted as the end of the line, unlike the item in choose(), and the
    // answer repeats only the selector.
    const int from = command(QStringLiteral("type ") + s + QLatin1Char(' ') + text);
    const auto answer = expectOneOf(
        { QStringLiteral("typed ") + s, QStringLiteral("missing ") + s, QStringLiteral("disabled ") + s }, ms, from);
    return answer && *answer == QStringLiteral("typed ") + s;
}

bool E2eApp::tab(const QString &selector, const QString &tab, int ms)
{
    const QString s = quoted(selector);
    const int from = command(QStringLiteral("tab ") + s + QLatin1Char(' ') + tab);
    const auto answer = expectOneOf({ QStringLiteral("tabbed ") + s, QStringLiteral("missing ") + s }, ms, from);
    return answer && *answer == QStringLiteral("tabbed ") + s;
}

bool E2eApp::choose(const QString &selector, const QString &item, int ms)
{
    const QString s = quoted(selector);
    const int from = command(QStringLiteral("choose ") + s + QLatin1Char(' ') + quoted(item));
    const auto answer = expectOneOf({ QStringLiteral("chose ") + s, QStringLiteral("missing ") + s }, ms, from);
    return answer && *answer == QStringLiteral("chose ") + s;
}

bool E2eApp::key(const QString &name, const QString &selector, int ms)
{
    const int from = command(
        QStringLiteral("key ") + name + (selector.isEmpty() ? QString() : QLatin1Char(' ') + quoted(selector)));
    // The answer names the key and not the selector, so any "pressed " line is taken here and the
    // name compared afterwards. key("Return") sends "key Return" and expects "pressed Return".
    const auto answer = expectOneOf({ QStringLiteral("pressed "), QStringLiteral("missing ") }, ms, from);
    return answer && *answer == QStringLiteral("pressed ") + name;
}

bool E2eApp::waitShown(const QString &selector, int ms)
{
    const QString s = quoted(selector);
    // Here the driver does the waiting and gets the stretched limit in the command. The wait for
    // its answer is 5 s longer before stretching, so that its own "timeout" can still arrive: at
    // scale 3 and 15000 ms the driver gets 45000 ms and the answer 60000 ms.
    const int from = command(QStringLiteral("wait %1 %2").arg(s).arg(qint64(ms) * e2eTimeScale()));
    const auto answer = expectOneOf({ QStringLiteral("shown ") + s, QStringLiteral("timeout ") + s }, ms + 5000, from);
    return answer && *answer == QStringLiteral("shown ") + s;
}

bool E2eApp::waitGone(const QString &selector, int ms)
{
    const QString s = quoted(selector);
    const int from = command(QStringLiteral("gone %1 %2").arg(s).arg(ms));
    const auto answer = expectOneOf({ QStringLiteral("gone ") + s, QStringLiteral("timeout ") + s }, ms + 5000, from);
    return answer && *answer == QStringLiteral("gone ") + s;
}

std::optional<QString> E2eApp::text(const QString &selector, int ms)
{
    const QString s = quoted(selector);
    const int from = command(QStringLiteral("text ") + s);
    const QString head = QStringLiteral("text ") + s + QStringLiteral(":");
    const auto answer = expectOneOf({ head, QStringLiteral("missing ") + s }, ms, from);
    // A missing widget or no answer gives an empty optional, whereas a widget without text gives
    // an empty string. "text title: Hello" becomes "Hello", without the blanks around it.
    if (!answer || !answer->startsWith(head))
        return std::nullopt;
    return answer->mid(head.size()).trimmed();
}

std::optional<bool> E2eApp::checked(const QString &selector, int ms)
{
    const QString s = quoted(selector);
    const int from = command(QStringLiteral("checked ") + s);
    const QString head = QStringLiteral("checked ") + s + QStringLiteral(": ");
    const auto answer = expectOneOf({ head, QStringLiteral("missing ") + s }, ms, from);
    if (!answer || !answer->startsWith(head))
        return std::nullopt;
    // Any value other than "yes" reads as not ticked; a missing box was already told apart above.
    return answer->endsWith(QStringLiteral(": yes"));
}

QString E2eApp::waitText(const QString &selector, const QString &expected, int ms)
{
    QString last;
    waitUntil(
        [&] {
            // A widget that is missing or does not answer reads as an empty text, so expecting an
            // empty text is also met by a missing widget. The caller has to compare the returned
            // text, since a time-out is not reported in another way.
            last = text(selector).value_or(QString());
            if (last == expected)
                return true;
            // Pauses between two questions while the event loop goes on.
            waitUntil([] { return false; }, 200);
            return !running();
        },
        ms);
    return last;
}

bool E2eApp::waitRoute(const QString &route, int ms)
{
    // Route lines come unasked: looked for from the start, each taken once.
    const QString line = QLatin1String(kDriverPrefix) + QStringLiteral("route ") + route;
    bool found = false;
    waitUntil(
        [&] {
            for (int i = 0; i < lines().size(); ++i) {
                // The whole line has to match, so "/core" is not met by a route that merely begins
                // with it. A route that was shown before the call counts if its line was not
                // taken, and waiting for the same route twice needs two such lines.
                if (lines()[i] == line && !m_taken.contains(i)) {
                    m_taken.insert(i);
                    found = true;
                    return true;
                }
            }
            return !running();
        },
        ms);
    return found;
}

QStringList E2eApp::dump(int ms)
{
    // All rows are looked for from the same line on; since each one is taken, every turn gives the
    // next. The limit applies to each row, and if a row fails to come, those read so far are
    // returned.
    const int from = command(QStringLiteral("dump"));
    QStringList rows;
    for (;;) {
        const auto row = expect(QStringLiteral("dump "), ms, from);
        if (!row || *row == QStringLiteral("end"))
            return rows;
        rows << *row;
    }
}

std::string E2eApp::screen()
{
    if (!running())
        return "(the application has ended)";
    // The route stack first: a page or dialog under the one in front shows nothing in the dump.
    const int from = command(QStringLiteral("routes"));
    // expect() cuts the prefix off, so it is put back here. Without an answer the first line reads
    // "routes ?".
    const QString routes
        = QStringLiteral("routes") + expect(QStringLiteral("routes"), 5000, from).value_or(QStringLiteral(" ?"));
    return (routes + u'\n' + dump().join(u'\n')).toStdString();
}

bool E2eApp::signIn(int ms)
{
    // One budget for the whole sign-in, in stretched time because it is compared directly with the
    // timer below.
    ms *= e2eTimeScale();
    QElapsedTimer timer;
    timer.start();
    if (!waitRoute(QStringLiteral("/login"), ms))
        return false;
    // The answers to these two are not awaited. The commands reach the driver in the order
    // written, so the click comes after both fields.
    send(QStringLiteral("username ") + QLatin1String(kDemoLogin));
    send(QStringLiteral("password ") + QLatin1String(kDemoPassword));
    if (!click(QStringLiteral("login")))
        return false;
    bool tapped = false;
    // The tap is sent again until it is answered with "ok": an answer may take 2 s, and the next
    // try follows 300 ms later, both before stretching.
    while (!tapped && timer.elapsed() < ms) {
        const int from = command(QStringLiteral("tap %1 %2").arg(QLatin1String(kDemoProject), QLatin1String(kDemoSip)));
        const auto answer = expect(QStringLiteral("tap "), 2000, from);
        tapped = answer && *answer == QStringLiteral("ok");
        if (!tapped)
            waitUntil([] { return false; }, 300);
    }
    // The main page gets what is left of the budget but at least a second: with 29500 of 30000 ms
    // used, 1000 ms instead of 500.
    return tapped && waitRoute(QStringLiteral("/core"), int(std::max<qint64>(1000, ms - timer.elapsed())));
}

bool E2eApp::waitExit(int ms)
{
    return waitUntil([&] { return !running(); }, ms);
}

// ---------------------------------------------------------------------------

E2eSession::E2eSession(E2eOptions options)
    : m_options(std::move(options))
{
    if (!m_run.isValid()) {
        fail(QStringLiteral("no temporary folder"));
        return;
    }
    // TELVANA_E2E_KEEP=1 keeps the run folder (logs, homes) for a look afterwards.
    if (qEnvironmentVariable("TELVANA_E2E_KEEP") == QLatin1String("1")) {
        // The home folders of the applications follow this setting, see startApp().
        m_run.setAutoRemove(false);
        std::fprintf(stderr, "e2e run folder: %s\n", qPrintable(m_run.path()));
    }
    // Stops at the first part that fails, which has then recorded its reason, so ready() turns
    // false without the results being looked at. A demo session stops after the sound server, also
    // without starting Kamailio.
    if (startXvfb() && startPulse() && !m_options.demoScript && startSimulator())
        startKamailio();
}

E2eSession::~E2eSession()
{
    // Kamailio is started by a script and is no child held here, so the script has to stop it too,
    // while the run folder still exists. The others are stopped in the reverse order of their
    // start. Applications and far ends belong to the callers and are not stopped here.
    if (m_kamailioStarted)
        runToEnd(QStringLiteral("bash"),
            { QStringLiteral(TELVANA_E2E_KAMAILIO_CTL), QStringLiteral("stop"),
                m_run.filePath(QStringLiteral("kamailio")) },
            15000);
    m_simulator.stop();
    m_pulse.stop();
    m_xvfb.stop();
}

void E2eSession::fail(const QString &why)
{
    // The first reason is kept, as later ones may only follow from it.
    if (m_failure.isEmpty())
        m_failure = why;
}

bool E2eSession::startXvfb()
{
    // Xvfb picks a free display itself and writes its number to standard output.
    m_xvfb.process().start(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
            QStringLiteral("-noreset") });
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    QString display;
    waitUntil(
        [&] {
            // Messages of the server come in the same list, so only a line made of digits alone is
            // taken: "99" gives the display ":99". If the server ends first, the display stays
            // empty and its output becomes the failure text.
            for (const QString &line : m_xvfb.lines()) {
                if (number.match(line).hasMatch()) {
                    display = QLatin1Char(':') + line;
                    return true;
                }
            }
            return !m_xvfb.running();
        },
        15000);
    if (display.isEmpty()) {
        fail(QStringLiteral("Xvfb did not start: ") + m_xvfb.output());
        return false;
    }
    m_display = display;
    return true;
}

bool E2eSession::startPulse()
{
    const QString dir = m_run.filePath(QStringLiteral("pulse"));
    QDir().mkpath(dir + QStringLiteral("/home"));
    QDir().mkpath(dir + QStringLiteral("/runtime"));
    // A runtime folder has to be accessible to its owner alone.
    QFile::setPermissions(
        dir + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // With a home and a runtime folder of its own the server keeps its settings and state apart
    // from those of a sound server the user may be running.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir + QStringLiteral("/runtime"));
    m_pulse.process().setProcessEnvironment(env);
    // "-n" skips the default start script, so only the modules named here are loaded, and the idle
    // time of -1 keeps the server up without clients. Anonymous access is needed because each
    // application has another home folder and thus not this server's cookie. The microphone's
    // frequency is cut to whole hertz.
    m_pulse.process().start(QStringLiteral("pulseaudio"),
        { QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
            QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
            QStringLiteral("--load=module-native-protocol-unix socket=%1/native auth-anonymous=1").arg(dir),
            QStringLiteral(
                "--load=module-null-sink sink_name=e2e_speaker sink_properties=device.description=E2E_Speaker"),
            // The microphone: a sine played into a second null sink, captured
            // from its monitor. (module-sine-source hands its audio out in rare
            // bursts, a tenth of real time reaching the capture.)
            QStringLiteral("--load=module-null-sink sink_name=e2e_microphone rate=48000 channels=1 "
                           "sink_properties=device.description=E2E_Microphone"),
            QStringLiteral("--load=module-sine sink=e2e_microphone frequency=%1").arg(int(m_options.microphoneHz)) });
    QProcessEnvironment client = QProcessEnvironment::systemEnvironment();
    client.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:%1/native").arg(dir));
    // The wait also ends when the server has exited, so being up is checked once more below. An
    // empty result of runToEnd() is the success here: pactl reached the server.
    const bool up = waitUntil(
        [&] {
            return !m_pulse.running() || !runToEnd(QStringLiteral("pactl"), { QStringLiteral("info") }, 2000, client);
        },
        10000);
    if (!up || !m_pulse.running()) {
        fail(QStringLiteral("PulseAudio did not start: ") + m_pulse.output());
        return false;
    }
    // Clients that ask for the default devices hear the sine and play into the sink whose monitor
    // speaker() listens to.
    for (const QStringList &args :
        { QStringList { QStringLiteral("set-default-source"), QStringLiteral("e2e_microphone.monitor") },
            QStringList { QStringLiteral("set-default-sink"), QStringLiteral("e2e_speaker") } }) {
        if (const auto error = runToEnd(QStringLiteral("pactl"), args, 5000, client)) {
            fail(*error);
            return false;
        }
    }
    return true;
}

bool E2eSession::startSimulator()
{
    // The demo accounts name their registrar by address, and Kamailio takes
    // its own address in a Contact for itself: in-dialog requests to the
    // application (the ACK of an answered call) would then go nowhere. The
    // session's copy names the registrar "localhost", as its certificate does.
    QFile demo(QStringLiteral(TELVANA_E2E_SIMULATOR_DATA "/demo/accounts.json"));
    if (!demo.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read ") + demo.fileName());
        return false;
    }
    QByteArray accounts = demo.readAll();
    // This replaces exact bytes, the single space after the colon included. If the layout of
    // accounts.json changes, the pattern here and the one for the CRM have to change with it, as a
    // pattern that is not found leaves the text as it was.
    accounts.replace("\"registrationServer\": \"127.0.0.1\"", "\"registrationServer\": \"localhost\"");
    if (m_options.withoutExternalCrm)
        accounts.replace("\"crmIntegrationExists\": true", "\"crmIntegrationExists\": false");
    const QString data = m_run.filePath(QStringLiteral("simulator-data"));
    QDir().mkpath(data + QStringLiteral("/demo"));
    QFile copy(data + QStringLiteral("/demo/accounts.json"));
    // A partly written file counts as a failure too.
    if (!copy.open(QIODevice::WriteOnly) || copy.write(accounts) != accounts.size()) {
        fail(QStringLiteral("cannot write ") + copy.fileName());
        return false;
    }
    // Closing writes out what is still buffered, before the simulator reads the file.
    copy.close();
    // The fixed ports may be held for a while by another run on the machine:
    // tried again for a bounded time.
    const QString ready = QStringLiteral("http=%1").arg(kSimulatorPortBase);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        m_simulator.process().start(QStringLiteral(TELVANA_E2E_SIMULATOR),
            { QStringLiteral("--port-base"), QString::number(kSimulatorPortBase), QStringLiteral("--data-dir"), data });
        if (m_simulator.waitForLine(ready, 15000))
            return true;
        // The same process object is used for every try, and it can be started again only once the
        // previous child has ended.
        m_simulator.stop();
        // The limit is checked between tries, so the last one may run past it. With 15 s a try and
        // 2 s of pause, the seventh ends after about 117 s and is followed by an eighth, which
        // ends after about 134 s and is the last.
        if (waited.elapsed() > kPortWaitMs) {
            fail(QStringLiteral("the simulator did not start: ") + m_simulator.output());
            return false;
        }
        waitUntil([] { return false; }, 2000);
    }
}

bool E2eSession::startKamailio()
{
    const QString dir = m_run.filePath(QStringLiteral("kamailio"));
    QDir().mkpath(dir);
    // The demo employee's SIP account and the far ends', after the test accounts.
    QFile extra(dir + QStringLiteral("/subscribers.extra"));
    if (!extra.open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("cannot write ") + extra.fileName());
        return false;
    }
    extra.write(
        QStringLiteral("%1:localhost:%2\n").arg(QLatin1String(kDemoSip), QLatin1String(kDemoSipPassword)).toUtf8());
    // "bob" becomes "bob:localhost:bobpw"; farEnd() builds the same password from the user name,
    // so the two have to change together.
    for (const QString &user : std::as_const(m_options.farEndUsers))
        extra.write(QStringLiteral("%1:localhost:%1pw\n").arg(user).toUtf8());
    // The script must find the complete file, so it is closed before the first start.
    extra.close();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const auto error = runToEnd(QStringLiteral("bash"),
            { QStringLiteral(TELVANA_E2E_KAMAILIO_CTL), QStringLiteral("start"), dir, QString::number(kSipWssPort),
                QString::number(kSipTcpPort), QString::number(kSipppPort) },
            30000);
        if (!error) {
            // Set only after a successful start, so that the destructor does not run the script's
            // stop for nothing.
            m_kamailioStarted = true;
            return true;
        }
        if (waited.elapsed() > kPortWaitMs) {
            fail(*error);
            return false;
        }
        waitUntil([] { return false; }, 2000);
    }
}

QString E2eSession::makeHome(const QString &root)
{
    // Folders that already exist are no error, which lets startDemo() use the same home again.
    for (const char *sub : { "/.local/share", "/.config", "/.cache", "/Documents", "/Downloads", "/run" })
        QDir().mkpath(root + QLatin1String(sub));
    QFile::setPermissions(
        root + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return root;
}

QProcessEnvironment E2eSession::appEnvironment(const QString &root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("TELVANA_TEST_HOOKS"), QStringLiteral("1"));
    // The process number and a counter keep the names of applications apart, within a session and
    // between test processes running at once: the third one of process 4711 gets
    // "telvana-e2e-4711-3".
    env.insert(QStringLiteral("TELVANA_INSTANCE_SOCKET"),
        QStringLiteral("telvana-e2e-%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_apps));
    env.insert(QStringLiteral("TELVANA_MEDIA_LOCAL_ADDRESSES"), QStringLiteral("127.0.0.1"));
    // The address is given outright because the runtime folder set below holds no sound server's
    // socket.
    env.insert(
        QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:%1/native").arg(m_run.filePath(QStringLiteral("pulse"))));
    env.insert(QStringLiteral("HOME"), root);
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), root + QStringLiteral("/Documents"));
    env.insert(QStringLiteral("XDG_DOWNLOAD_DIR"), root + QStringLiteral("/Downloads"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    // Every allocation of the application (only), from its start, for heaptrack
    // to read: the raw trace goes to the named file.
    if (const QString trace = qEnvironmentVariable("TELVANA_E2E_HEAPTRACK"); !trace.isEmpty()) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("/usr/lib/heaptrack/libheaptrack_preload.so"));
        env.insert(QStringLiteral("DUMP_HEAPTRACK_OUTPUT"), trace);
    }
    return env;
}

std::unique_ptr<E2eApp> E2eSession::startApp()
{
    auto home = std::make_unique<QTemporaryDir>(m_run.filePath(QStringLiteral("home-XXXXXX")));
    const QString root = makeHome(home->path());
    QProcessEnvironment env = appEnvironment(root);
    // The certificate lies in the folder that startKamailio() passes to its script.
    env.insert(QStringLiteral("TELVANA_TEST_CA_FILE"), m_run.filePath(QStringLiteral("kamailio/cert.pem")));
    // The home lies inside the run folder and has to be kept whenever that one is.
    home->setAutoRemove(m_run.autoRemove());
    // The session owns the folder and may remove it when it is destroyed, so the application
    // should have ended by then.
    m_homes.push_back(std::move(home));

    auto app = std::make_unique<E2eApp>();
    app->process().setProcessEnvironment(env);
    app->process().start(QStringLiteral(TELVANA_E2E_APP), {});
    // A failed start is not reported here: running() is then false, and the expect calls give up
    // at once.
    app->process().waitForStarted(10000);
    return app;
}

std::unique_ptr<E2eApp> E2eSession::startDemo(const QStringList &arguments)
{
    QProcessEnvironment env = appEnvironment(makeHome(m_run.filePath(QStringLiteral("demo-home"))));
    // This environment goes to a shell script and everything it starts, while the allocation trace
    // is meant for the application alone.
    env.remove(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("TELVANA_DEMO_DIR"), demoDir());
    env.insert(QStringLiteral("TELVANA_BUILD_DIR"), QStringLiteral(TELVANA_E2E_BUILD_DIR));
    auto app = std::make_unique<E2eApp>();
    app->process().setProcessEnvironment(env);
    app->process().start(QStringLiteral("bash"),
        QStringList {
            QStringLiteral(TELVANA_E2E_DEMO_SCRIPT), QStringLiteral("--no-install"), QStringLiteral("--no-build") }
            + arguments);
    app->process().waitForStarted(10000);
    return app;
}

std::unique_ptr<E2eSpeaker> E2eSession::speaker()
{
    // Records the monitor of the sink that startPulse() made the default, which carries whatever
    // is played into it.
    return std::make_unique<E2eSpeaker>(QStringLiteral("unix:%1/native").arg(m_run.filePath(QStringLiteral("pulse"))),
        QStringLiteral("e2e_speaker.monitor"));
}

std::unique_ptr<E2eFarEnd> E2eSession::farEnd(
    const QString &user, double toneHz, const QStringList &options, const QStringList &steps)
{
    // `user` should be one of the farEndUsers in the options, as those are the accounts
    // startKamailio() adds for far ends, with this password and domain.
    QStringList args { QStringLiteral("--server"), QStringLiteral("tcp://127.0.0.1:%1").arg(kSipTcpPort),
        QStringLiteral("--user"), user, QStringLiteral("--password"), user + QStringLiteral("pw"),
        QStringLiteral("--domain"), QStringLiteral("localhost"), QStringLiteral("--media-address"),
        QStringLiteral("127.0.0.1"), QStringLiteral("--tone"), QString::number(toneHz),
        QStringLiteral("--step-timeout"), QStringLiteral("60000") };
    // The options have to come before the script steps on the command line.
    args << options << steps;
    auto far = std::make_unique<E2eFarEnd>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(
        QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:%1/native").arg(m_run.filePath(QStringLiteral("pulse"))));
    far->process().setProcessEnvironment(env);
    far->process().start(QStringLiteral(TELVANA_E2E_SIP_TOOL), args);
    far->process().waitForStarted(5000);
    return far;
}

} // namespace telvana::test
