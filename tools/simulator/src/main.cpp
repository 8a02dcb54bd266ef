/*
 * Starts the simulator from its command line and then runs the Qt event loop until the process
 * ends. The options are turned into folders, ports and a state folder, the simulator is started
 * with them, and the ports it really got are then announced on stdout and, if asked for, in a
 * file. The announcement comes after a successful start, so whoever reads it can connect at once.
 * Exit code 2 means a bad port argument, 1 a failed start or an unwritable ports file.
 */
#include "pbx_log.h"
#include "simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#ifndef TELVANA_SIMULATOR_DATA_DIR
#define TELVANA_SIMULATOR_DATA_DIR ""
#endif

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("telvana-simulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the service, on loopback only."));
    parser.addHelpOption();
    QCommandLineOption portBase(QStringLiteral("port-base"),
        QStringLiteral("HTTP port; the events WebSocket listens on the next one. 0 picks two free ports."),
        QStringLiteral("port"), QStringLiteral("18080"));
    QCommandLineOption dataDir(QStringLiteral("data-dir"),
        QStringLiteral("Extra data folder (repeatable; later folders override names)."), QStringLiteral("folder"));
    QCommandLineOption noDefaultData(QStringLiteral("no-default-data"), QStringLiteral("Skip the built-in demo data."));
    QCommandLineOption portsFile(QStringLiteral("ports-file"),
        QStringLiteral("Also write the ports line (and pid=) to this file."), QStringLiteral("file"));
    QCommandLineOption pbxLog(QStringLiteral("pbx-log"),
        QStringLiteral("Record the calls that the registrar's log reports (the demo)."), QStringLiteral("file"));
    QCommandLineOption stateDir(QStringLiteral("state-dir"),
        QStringLiteral("Keep the back end's state (clients, dialogs, call records, cloud settings) in this folder "
                       "across restarts."),
        QStringLiteral("folder"));
    QCommandLineOption reset(
        QStringLiteral("reset"), QStringLiteral("Forget the state kept in --state-dir and start from the data."));
    parser.addOptions({ portBase, dataDir, noDefaultData, portsFile, pbxLog, stateDir, reset });
    // Handles --help and unknown options itself by ending the process, so the code below sees
    // known options.
    parser.process(app);

    bool ok = false;
    telvana::simulator::Simulator::Options options;
    options.portBase = parser.value(portBase).toInt(&ok);
    if (!ok) {
        std::fprintf(stderr, "telvana-simulator: --port-base needs a number\n");
        return 2;
    }
    // The built-in folder goes in first, since later folders override names from earlier ones.
    if (!parser.isSet(noDefaultData) && QDir(QStringLiteral(TELVANA_SIMULATOR_DATA_DIR)).exists())
        options.dataFolders << QStringLiteral(TELVANA_SIMULATOR_DATA_DIR);
    options.dataFolders << parser.values(dataDir);
    options.stateFolder = parser.value(stateDir);
    options.resetState = parser.isSet(reset);

    telvana::simulator::Simulator simulator;
    if (!simulator.start(options)) {
        std::fprintf(stderr, "telvana-simulator: %s\n", qPrintable(simulator.errorString()));
        return 1;
    }
    if (parser.isSet(pbxLog))
        telvana::simulator::followPbxLog(simulator, parser.value(pbxLog));
    const QString line = simulator.portsLine();
    std::printf("%s\n", qPrintable(line));
    // A piped stdout is buffered in blocks, and exec() below does not return while the simulator
    // runs, so without the flush a waiting parent process might not see the line.
    std::fflush(stdout);
    if (parser.isSet(portsFile)) {
        // Written whole, then renamed, so that a reader never sees half a file.
        const QString path = parser.value(portsFile);
        QFile file(path + QStringLiteral(".part"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "telvana-simulator: cannot write %s\n", qPrintable(path));
            return 1;
        }
        // The numbers come from the simulator and not from the options, because a port base of 0
        // leaves the choice to it.
        file.write(QStringLiteral("%1\nhttp=%2\nws=%3\npid=%4\n")
                       .arg(line)
                       .arg(simulator.httpPort())
                       .arg(simulator.wsPort())
                       .arg(QCoreApplication::applicationPid())
                       .toUtf8());
        file.close();
        // QFile::rename() does not replace an existing file, so the old one has to go first. For a
        // moment there is no file at all, and a reader should then try again.
        QFile::remove(path);
        QFile::rename(path + QStringLiteral(".part"), path);
    }
    return app.exec();
}
