// telvana-sip: a small command-line SIP user agent for tests and diagnostics.

#include "media/media_report.h"
#include "media/webrtc_media_session_factory.h"
#include "sip_script_runner.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QUrl>

using namespace telvana::sip;

// Builds UaSettings from the options, hands the positional arguments to a SipScriptRunner as its
// steps, then stays in the Qt event loop until the runner emits finished. The exit status is 2
// when the arguments below are unusable, 0 after a quit step and 1 when a running script fails. A
// script without quit leaves the process running after its last step, which is how an
// auto-answering endpoint keeps serving calls.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("telvana-sip"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Scriptable SIP user agent. Steps: wait=MS await=STATE await-registered await-incoming call=TARGET answer "
        "reject=CODE hangup hold unhold mute unmute dtmf=DIGITS refer=TARGET attended=A,B select=N unregister quit"));
    parser.addHelpOption();
    parser.addOptions({
        { QStringLiteral("server"), QStringLiteral("tcp://host:port, ws://host:port or wss://host:port"),
            QStringLiteral("url") },
        { QStringLiteral("user"), QStringLiteral("SIP user"), QStringLiteral("user") },
        { QStringLiteral("password"), QStringLiteral("SIP password (or TELVANA_SIP_PASSWORD)"),
            QStringLiteral("password") },
        { QStringLiteral("domain"), QStringLiteral("SIP domain of the account"), QStringLiteral("domain") },
        { QStringLiteral("display-name"), QStringLiteral("display name"), QStringLiteral("name") },
        { QStringLiteral("expires"), QStringLiteral("registration expiry in seconds"), QStringLiteral("s"),
            QStringLiteral("600") },
        { QStringLiteral("no-register"), QStringLiteral("do not register") },
        { QStringLiteral("ca-cert"), QStringLiteral("extra CA certificate (PEM) for wss://"), QStringLiteral("file") },
        { QStringLiteral("header"), QStringLiteral("extra header of outgoing calls, \"Name: value\""),
            QStringLiteral("header") },
        { QStringLiteral("print-header"), QStringLiteral("print this header of incoming calls"),
            QStringLiteral("name") },
        { QStringLiteral("auto-answer"), QStringLiteral("answer incoming calls after MS"), QStringLiteral("ms") },
        { QStringLiteral("auto-reject"), QStringLiteral("reject incoming calls with CODE"), QStringLiteral("code") },
        { QStringLiteral("step-timeout"), QStringLiteral("bound of each await step"), QStringLiteral("ms"),
            QStringLiteral("30000") },
        { QStringLiteral("verbose"), QStringLiteral("print the user agent's log") },
        { QStringLiteral("tone"),
            QStringLiteral("carry real audio: send a test tone of this frequency and print the "
                           "level, dominant frequency and DTMF digits received"),
            QStringLiteral("hz") },
        { QStringLiteral("media-address"), QStringLiteral("local address for media candidates (repeatable)"),
            QStringLiteral("ip") },
    });
    // process() prints and exits by itself for --help and for an unknown option, so the code below
    // sees only options from the table.
    parser.process(app);

    UaSettings settings;
    const QUrl server(parser.value(QStringLiteral("server")));
    // An omitted or empty --domain falls back to the server's host, so user 101 on host pbx gets
    // an account in domain pbx.
    const QString domain
        = parser.value(QStringLiteral("domain")).isEmpty() ? server.host() : parser.value(QStringLiteral("domain"));
    const QString user = parser.value(QStringLiteral("user"));
    // A server written without a scheme, such as pbx:5080, parses as scheme "pbx" with no host, so
    // the host test catches it as well as a missing option.
    if (!server.isValid() || server.host().isEmpty() || user.isEmpty()) {
        fprintf(stderr, "telvana-sip: --server and --user are required\n");
        return 2;
    }
    if (server.scheme() == QLatin1String("tcp")) {
        settings.transport = TransportKind::Tcp;
        settings.tcpHost = server.host();
        // The port in the URL wins; 5060 is used only when the URL has none.
        settings.tcpPort = quint16(server.port(5060));
        settings.uri = QStringLiteral("sip:%1@%2").arg(user, domain);
    } else {
        settings.transport = TransportKind::WebSocket;
        // The path is dropped and scheme, host and port are kept, so the WebSocket is opened at
        // the root of the server.
        settings.webSocketUrl = server.toString(QUrl::RemovePath);
        settings.uri = QStringLiteral("sip:%1@%2").arg(user, domain);
    }
    settings.authorizationUser = user;
    settings.displayName = parser.value(QStringLiteral("display-name"));
    // The test is isSet(), not emptiness: an explicitly empty --password still overrides the
    // environment variable. The variable lets a script keep the password out of the process list.
    settings.password = parser.isSet(QStringLiteral("password")) ? parser.value(QStringLiteral("password"))
                                                                 : qEnvironmentVariable("TELVANA_SIP_PASSWORD");
    settings.registerEnabled = !parser.isSet(QStringLiteral("no-register"));
    settings.registerExpires = parser.value(QStringLiteral("expires")).toInt();
    settings.userAgent = QStringLiteral("telvana-sip");
    if (parser.isSet(QStringLiteral("ca-cert"))) {
        QFile file(parser.value(QStringLiteral("ca-cert")));
        if (!file.open(QIODevice::ReadOnly)) {
            fprintf(stderr, "telvana-sip: cannot read the CA certificate\n");
            return 2;
        }
        // With PEM data fromData() returns every certificate in the file, so a bundle works too.
        settings.extraCaCertificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    }

    // Must be declared before the runner: the runner gets a plain pointer, and locals are
    // destroyed in reverse order, so the factory outlives the user agent using it. It stays null
    // without --tone, and the runner then uses its own static factory.
    std::unique_ptr<telvana::media::WebRtcMediaSessionFactory> media;
    if (parser.isSet(QStringLiteral("tone")))
        media = telvana::media::WebRtcMediaSessionFactory::testTone(parser.value(QStringLiteral("tone")).toDouble(),
            telvana::media::printingMediaReports(stdout), parser.values(QStringLiteral("media-address")));

    SipScriptRunner runner(settings, parser.positionalArguments(), media.get());
    runner.setExtraHeaders(parser.values(QStringLiteral("header")));
    runner.setPrintedHeaders(parser.values(QStringLiteral("print-header")));
    // Set only when given: a missing value would convert to 0, which means "answer at once", while
    // the runner's default of -1 means "do not answer".
    if (parser.isSet(QStringLiteral("auto-answer")))
        runner.setAutoAnswerDelay(parser.value(QStringLiteral("auto-answer")).toInt());
    if (parser.isSet(QStringLiteral("auto-reject")))
        runner.setAutoRejectCode(parser.value(QStringLiteral("auto-reject")).toInt());
    runner.setStepTimeout(parser.value(QStringLiteral("step-timeout")).toInt());
    runner.setVerbose(parser.isSet(QStringLiteral("verbose")));
    // exit() makes app.exec() return the runner's code, which becomes the process status.
    QObject::connect(&runner, &SipScriptRunner::finished, &app, [](int code) { QCoreApplication::exit(code); });
    runner.start();
    return app.exec();
}
