/*
 * Runs pactl as a child process for each request and reads its text or JSON answer. Queries and
 * changes alike go through run(), which suspends the calling coroutine while pactl works and turns
 * a failed start, a timeout or a bad exit into an exception. No device state is kept between
 * calls, so each answer reflects the sound server at that moment.
 */
#include "media/pulse_audio_system.h"

#include <QCoroProcess>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <stdexcept>

namespace telvana::media
{

// The arguments are taken by value because the coroutine suspends, and a caller's reference might
// be gone when it resumes. The time limit applies to starting and to finishing separately, so with
// 3000 ms a call can last about 6 seconds.
QCoro::Task<QByteArray> PulseAudioSystem::run(QStringList arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps pactl's output and error texts in one language whatever the user's locale is; it must
    // be set before the start.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    // Arguments go to pactl as they are: no shell is involved.
    process.start(QStringLiteral("pactl"), arguments);
    const bool started = co_await qCoro(process).waitForStarted(std::chrono::milliseconds(m_timeoutMs));
    if (!started) {
        throw std::runtime_error("pactl could not be started");
    }
    const bool finished = co_await qCoro(process).waitForFinished(std::chrono::milliseconds(m_timeoutMs));
    if (!finished) {
        process.kill();
        // Blocks this thread for at most half a second, so that the killed child is reaped before
        // the QProcess is destroyed.
        process.waitForFinished(500);
        throw std::runtime_error("pactl did not answer in time");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error("pactl failed: " + process.readAllStandardError().trimmed().toStdString());
    }
    co_return process.readAllStandardOutput();
}

QCoro::Task<std::optional<SystemAudioDevices::Device>> PulseAudioSystem::defaultDevice(Kind kind)
{
    const bool output = kind == Kind::Output;
    QStringList getDefault;
    getDefault << QString::fromLatin1(output ? "get-default-sink" : "get-default-source");
    const QByteArray name = co_await run(getDefault);
    const QString id = QString::fromUtf8(name.trimmed());
    if (id.isEmpty()) {
        co_return std::nullopt;
    }
    QStringList listArguments;
    listArguments << QString::fromLatin1("-f") << QString::fromLatin1("json") << QString::fromLatin1("list")
                  << QString::fromLatin1(output ? "sinks" : "sources");
    const QByteArray list = co_await run(listArguments);
    const QJsonArray devices = QJsonDocument::fromJson(list).array();
    for (const QJsonValue &value : devices) {
        const QJsonObject device = value.toObject();
        if (device.value(QStringLiteral("name")).toString() == id) {
            // A device without a description is shown under its id.
            co_return Device { id, device.value(QStringLiteral("description")).toString(id) };
        }
    }
    // Reached when the list does not hold the default device or is not valid JSON; the name alone
    // still identifies it.
    co_return Device { id, id };
}

QCoro::Task<> PulseAudioSystem::setDefaultDevice(Kind kind, QString id)
{
    // pactl would read a name with a leading dash as an option.
    if (id.isEmpty() || id.startsWith(QLatin1Char('-'))) {
        throw std::invalid_argument("not a device name");
    }
    QStringList arguments;
    arguments << QString::fromLatin1(kind == Kind::Output ? "set-default-sink" : "set-default-source") << id;
    co_await run(arguments);
}

QCoro::Task<int> PulseAudioSystem::moveStreams(Kind kind, QString tag, QString device)
{
    if (device.isEmpty() || device.startsWith(QLatin1Char('-'))) {
        throw std::invalid_argument("not a device name");
    }
    const bool output = kind == Kind::Output;
    QStringList listArguments;
    listArguments << QString::fromLatin1("-f") << QString::fromLatin1("json") << QString::fromLatin1("list")
                  << QString::fromLatin1(output ? "sink-inputs" : "source-outputs");
    const QByteArray list = co_await run(listArguments);
    // The indexes are collected first and the streams then moved one by one. If a move fails, the
    // exception ends the loop: streams already moved stay on the new device and the rest are not
    // tried.
    QStringList indexes;
    for (const QJsonValue &value : QJsonDocument::fromJson(list).array()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QStringLiteral("properties")).toObject().value(QStringLiteral("telvana.stream")).toString()
            == tag) {
            indexes << QString::number(stream.value(QStringLiteral("index")).toInteger());
        }
    }
    for (const QString &index : indexes) {
        QStringList arguments;
        arguments << QString::fromLatin1(output ? "move-sink-input" : "move-source-output") << index << device;
        co_await run(arguments);
    }
    co_return int(indexes.size());
}

} // namespace telvana::media
