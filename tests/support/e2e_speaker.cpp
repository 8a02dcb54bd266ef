/*
 * Runs parec as a child process and turns its raw output into blocks of samples whose tone level
 * can be asked for. Bytes pass through read(), which keeps an incomplete sample and an incomplete
 * block for the next call and appends finished blocks to a list that only grows, so an index taken
 * from blocks() stays valid. The counting and waiting methods call read() first and then measure
 * from a given index; toneDb() measures only what has already been read.
 */
#include "support/e2e_speaker.h"

#include "support/e2e_session.h"

#include <QProcessEnvironment>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace telvana::test
{

E2eSpeaker::E2eSpeaker(const QString &pulseServer, const QString &device)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), pulseServer);
    m_parec.setProcessEnvironment(env);
    m_parec.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&m_parec, &QProcess::readyReadStandardOutput, [this] { read(); });
    m_parec.start(QStringLiteral("parec"),
        { QStringLiteral("--device=") + device, QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
            QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=1"),
            QStringLiteral("--latency-msec=50") });
    // A failed start is not reported here: the caller finds out from running() and failure().
    m_parec.waitForStarted(5000);
}

E2eSpeaker::~E2eSpeaker()
{
    if (m_parec.state() != QProcess::NotRunning) {
        m_parec.terminate();
        if (!m_parec.waitForFinished(3000)) {
            m_parec.kill();
            m_parec.waitForFinished(3000);
        }
    }
}

QString E2eSpeaker::failure() const
{
    return QStringLiteral("parec: ") + m_parec.errorString();
}

void E2eSpeaker::read()
{
    // The pipe may cut a sample in half. Of 3201 bytes, 1600 samples are taken and the odd byte
    // waits in m_partial for its other half.
    m_partial += m_parec.readAllStandardOutput();
    const qsizetype samples = m_partial.size() / 2;
    for (qsizetype i = 0; i < samples; ++i) {
        qint16 sample;
        std::memcpy(&sample, m_partial.constData() + 2 * i, 2);
        m_current.push_back(float(sample) / 32768.0f);
        if (int(m_current.size()) == kBlock) {
            // A moved-from vector has no promised content, so it is cleared before the next block
            // is collected in it.
            m_blocks.push_back(std::move(m_current));
            m_current.clear();
            m_current.reserve(kBlock);
        }
    }
    m_partial.remove(0, samples * 2);
}

int E2eSpeaker::blocks()
{
    read();
    return int(m_blocks.size());
}

double E2eSpeaker::toneDb(int index, double hz) const
{
    if (index < 0 || index >= int(m_blocks.size()))
        return -200.0;
    // Goertzel at `hz` over a Hann-windowed block: the tone's peak amplitude.
    const std::vector<float> &block = m_blocks[size_t(index)];
    const double w = 2.0 * std::numbers::pi * hz / kRate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (size_t n = 0; n < block.size(); ++n) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(n) / double(block.size() - 1));
        const double s0 = block[n] * hann + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // A sine of amplitude A sums to A·N/2 over N samples, and the Hann window halves that, so 4/N
    // gives A back. An amplitude of 1 is 0 dB and 0.01 is -40 dB, the kLoudDb limit.
    const double amplitude = 4.0 * std::sqrt(std::max(0.0, power)) / double(block.size());
    return amplitude > 0 ? 20.0 * std::log10(amplitude) : -200.0;
}

int E2eSpeaker::loudBlocks(double hz, int from)
{
    read();
    int loud = 0;
    for (int i = std::max(0, from); i < int(m_blocks.size()); ++i)
        loud += toneDb(i, hz) > kLoudDb ? 1 : 0;
    return loud;
}

bool E2eSpeaker::waitForTone(double hz, int count, int ms, int from)
{
    // The loud blocks need not be adjacent, and those recorded before the call count too unless
    // `from` is past them.
    return waitUntil([&] { return loudBlocks(hz, from) >= count; }, ms);
}

bool E2eSpeaker::waitForSilence(double hz, int count, int ms, int from, double loudDb)
{
    return waitUntil(
        [&] {
            read();
            int quiet = 0;
            for (int i = std::max(0, from); i < int(m_blocks.size()); ++i) {
                // One loud block starts the run again: with a count of 2, quiet, loud, quiet,
                // quiet passes only at the fourth block.
                quiet = toneDb(i, hz) > loudDb ? 0 : quiet + 1;
                if (quiet >= count)
                    return true;
            }
            return false;
        },
        ms);
}

double E2eSpeaker::loudestDb(double hz, int from)
{
    read();
    double loudest = -200.0;
    for (int i = std::max(0, from); i < int(m_blocks.size()); ++i)
        loudest = std::max(loudest, toneDb(i, hz));
    return loudest;
}

} // namespace telvana::test
