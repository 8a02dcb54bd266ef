#pragma once

// What the application plays on the session's speaker: the speaker's monitor
// recorded with parec, measured in blocks of 100 ms for the level of one tone
// at a time (several far ends may be heard at once, each with its own tone).

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <vector>

namespace telvana::test
{

class E2eSpeaker
{
public:
    // Records the null sink's monitor (`device`, e.g. "e2e_speaker.monitor")
    // of the PulseAudio server `pulseServer` ("unix:/path/native").
    E2eSpeaker(const QString &pulseServer, const QString &device);
    ~E2eSpeaker();
    E2eSpeaker(const E2eSpeaker &) = delete;
    E2eSpeaker &operator=(const E2eSpeaker &) = delete;

    bool running() const { return m_parec.state() == QProcess::Running; }
    QString failure() const;

    // The blocks measured so far: a position to measure from.
    int blocks();
    // The level of the tone `hz` in block `index`, in dB of full scale.
    double toneDb(int index, double hz) const;
    // The blocks from `from` on in which the tone `hz` is louder than -40 dB.
    int loudBlocks(double hz, int from = 0);
    // Waits until `count` blocks from `from` on carry the tone.
    bool waitForTone(double hz, int count = 5, int ms = 15000, int from = 0);
    // Waits until `count` blocks in a row from `from` on do not carry it
    // (louder than `loudDb`).
    bool waitForSilence(double hz, int count = 10, int ms = 15000, int from = 0, double loudDb = kLoudDb);
    // The loudest level of the tone among the blocks from `from` on (for messages).
    double loudestDb(double hz, int from = 0);

    static constexpr int kRate = 16000;
    static constexpr int kBlock = kRate / 10;
    static constexpr double kLoudDb = -40.0;

private:
    void read();

    QProcess m_parec;
    QByteArray m_partial;
    std::vector<std::vector<float>> m_blocks;
    std::vector<float> m_current;
};

} // namespace telvana::test
