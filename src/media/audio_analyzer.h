#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace telvana::media
{

// One measurement of received audio: loudness and the strongest frequency.
struct AudioLevel {
    double rmsDb = -100.0; // RMS level in dB relative to full scale (-100 for silence)
    double dominantHz = 0.0; // frequency of the strongest spectral peak, 0 for silence
};

// Measures blocks of mono 16-bit audio: every `blockSize` samples it reports
// the RMS level and the dominant frequency (windowed FFT with parabolic peak
// interpolation). Plain code with no threads; the caller feeds it from a pad
// probe and hands the results on.
class AudioAnalyzer
{
public:
    // blockSize must be a power of two.
    explicit AudioAnalyzer(int sampleRate = 48000, int blockSize = 4096);

    // Feeds samples; calls `onLevel` once per completed block.
    void feed(const int16_t *samples, std::size_t count, const std::function<void(const AudioLevel &)> &onLevel);

    // Measures one block directly (exposed for tests).
    AudioLevel measure(const std::vector<double> &block) const;

private:
    int m_sampleRate;
    int m_blockSize;
    std::vector<double> m_pending;
    std::vector<double> m_window;
    std::vector<double> m_cos;
    std::vector<double> m_sin;
};

} // namespace telvana::media
