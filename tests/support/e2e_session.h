#pragma once

// End-to-end sessions: the real telvana binary on a private X server (Xvfb),
// signed in against the service simulator and a private Kamailio, with
// telvana-sip processes as far ends. The application is driven through its
// test driver (TELVANA_TEST_HOOKS=1): commands go to its standard input and
// every answer comes back as a "telvana-test: ..." line on its standard error.
// See docs/end-to-end-tests.md.

#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace telvana::test
{

class E2eSpeaker;

// Waits, running the event loop, until `done` holds or `ms` have passed.
bool waitUntil(const std::function<bool()> &done, int ms);
// How much every wait is stretched (TELVANA_E2E_TIME_SCALE, default 1).
int e2eTimeScale();

// A child process whose output is collected line by line.
class LineProcess
{
public:
    LineProcess();
    ~LineProcess();
    LineProcess(const LineProcess &) = delete;
    LineProcess &operator=(const LineProcess &) = delete;

    QProcess &process() { return m_process; }
    const QStringList &lines() const { return m_lines; }
    QString output() const { return m_lines.join(u'\n'); }
    // The index of the first line from `from` on that contains `text`, or -1.
    int find(const QString &text, int from = 0) const;
    bool waitForLine(const QString &text, int ms = 15000, int from = 0);
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Asks the process to end, then kills it if it does not.
    void stop(int graceMs = 3000);

private:
    void readLines();

    QProcess m_process;
    QStringList m_lines;
    QByteArray m_partial;
};

// telvana-sip registered through the session's Kamailio over TCP, carrying a
// tone; it prints its call states and what it hears ("media level <dB> dB <Hz> Hz").
class E2eFarEnd : public LineProcess
{
public:
    // Lines "media level" from `from` on with the tone `hz` loud.
    int loudLines(double hz, int from = 0) const;
    // Waits until `count` loud lines of `hz` arrived from `from` on.
    bool waitForTone(double hz, int count = 3, int ms = 15000, int from = 0);
};

// The running application and its test driver.
class E2eApp : public LineProcess
{
public:
    // Sends one driver command.
    void send(const QString &command);
    // Waits for a "telvana-test: <prefix>..." line not yet taken, written at
    // or after line `from`; takes it and returns what follows the prefix.
    std::optional<QString> expect(const QString &prefix, int ms = 10000, int from = 0);
    // The same for the first of several prefixes; returns the whole answer.
    std::optional<QString> expectOneOf(const QStringList &prefixes, int ms, int from);

    // The driver commands, each waiting for its answer.
    bool click(const QString &selector, int ms = 5000);
    bool type(const QString &selector, const QString &text, int ms = 5000);
    // Clicks a tab of a tab bar, by its index or title.
    bool tab(const QString &selector, const QString &tab, int ms = 5000);
    bool key(const QString &name, const QString &selector = {}, int ms = 5000);
    // Picks an item (its text or index) of a drop-down list or of a button's menu.
    bool choose(const QString &selector, const QString &item, int ms = 5000);
    bool waitShown(const QString &selector, int ms = 15000);
    bool waitGone(const QString &selector, int ms = 15000);
    std::optional<QString> text(const QString &selector, int ms = 5000);
    // Whether the check box `selector` (or the first one inside it) is ticked.
    std::optional<bool> checked(const QString &selector, int ms = 5000);
    // Asks for the selector's text until it is `expected`; the last text seen.
    QString waitText(const QString &selector, const QString &expected, int ms = 15000);
    bool waitRoute(const QString &route, int ms = 15000);
    QStringList dump(int ms = 5000);

    // Signs in as the simulator's demo employee with the SIP account
    // anna_1001 and waits for the main page.
    bool signIn(int ms = 30000);
    // Waits for the process to end on its own.
    bool waitExit(int ms = 15000);

    // Everything the process wrote, for failure messages.
    std::string transcript() const { return output().toStdString(); }
    // The visible widgets ("objectName|class|text" a line), for failure messages.
    std::string screen();

private:
    static QString quoted(const QString &selector);
    // Sends a command; returns the line count before it (where its answer starts).
    int command(const QString &line);
    QSet<int> m_taken;
};

struct E2eOptions {
    // SIP accounts of far ends on the session's Kamailio (password "<user>pw").
    QStringList farEndUsers;
    // The frequency of the application's microphone (a sine source).
    double microphoneHz = 440;
    // The demo projects without an external CRM: the clients are the
    // mini-CRM's own, created and edited in the application.
    bool withoutExternalCrm = false;
    // The services are the demo's own: the session starts only the display
    // and the sound server, and startDemo() runs scripts/demo, which starts
    // the simulator, Kamailio, coturn and the demo colleague, then the
    // application, and stops them all when the application ends.
    bool demoScript = false;
};

// What a session starts once: Xvfb, PulseAudio with a speaker and a sine
// microphone, the simulator on the local profile's ports (18080/18081) and
// Kamailio on the application's SIP port (5071, TCP 5072). Tests using it
// take the CTest locks simulator_fixed_ports and sip_kamailio_ports.
class E2eSession
{
public:
    explicit E2eSession(E2eOptions options = {});
    ~E2eSession();
    E2eSession(const E2eSession &) = delete;
    E2eSession &operator=(const E2eSession &) = delete;

    bool ready() const { return m_failure.isEmpty(); }
    QString failure() const { return m_failure; }
    QString display() const { return m_display; }
    QString runDir() const { return m_run.path(); }

    // A fresh application with its own home folder.
    std::unique_ptr<E2eApp> startApp();
    // scripts/demo with `arguments` (demoScript sessions): the returned
    // process is the script, and the application's driver answers through it.
    // Every demo of a session has the same home folder and demo folder, as a
    // person who starts the demo again has.
    std::unique_ptr<E2eApp> startDemo(const QStringList &arguments = {});
    // The demo's folder (TELVANA_DEMO_DIR): run/ holds the servers' logs.
    QString demoDir() const { return m_run.filePath(QStringLiteral("demo")); }
    // A far end: `user` on the session's Kamailio with a tone of `toneHz`,
    // with telvana-sip's options (e.g. --auto-answer 1000) and script steps.
    std::unique_ptr<E2eFarEnd> farEnd(
        const QString &user, double toneHz, const QStringList &options, const QStringList &steps);
    // What the application plays from now on (support/e2e_speaker.h).
    std::unique_ptr<E2eSpeaker> speaker();

    static constexpr int kSipTcpPort = 5072;

private:
    bool startXvfb();
    bool startPulse();
    bool startSimulator();
    bool startKamailio();
    void fail(const QString &why);
    // The application's environment: the session's display, sound and test hooks, and the home folder `root`.
    QProcessEnvironment appEnvironment(const QString &root);
    QString makeHome(const QString &root);

    E2eOptions m_options;
    QTemporaryDir m_run;
    QString m_failure;
    QString m_display;
    LineProcess m_xvfb;
    LineProcess m_pulse;
    LineProcess m_simulator;
    bool m_kamailioStarted = false;
    int m_apps = 0;
    std::vector<std::unique_ptr<QTemporaryDir>> m_homes;
};

} // namespace telvana::test
