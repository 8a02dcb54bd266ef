/*
 * Turns a stream of 16-bit samples into one loudness and dominant-frequency reading per full
 * block. The constructor prepares the window and twiddle tables, feed collects samples across
 * calls, and measure computes the level and searches the spectrum that fft leaves in its local
 * buffers. The block size must be a power of two, because fft halves and doubles its way through
 * the block.
 */
#include "media/audio_analyzer.h"

#include <cmath>
#include <numbers>

namespace telvana::media
{

namespace
{

// In-place radix-2 FFT over separate real and imaginary parts, with the
// twiddle factors of the block size precomputed (plain arithmetic: complex
// multiplication of the standard library is slow without fast-math).
void fft(std::vector<double> &re, std::vector<double> &im, const std::vector<double> &cosTable,
    const std::vector<double> &sinTable)
{
    const std::size_t n = re.size();
    // Puts the input in bit-reversed order, with j counting in reversed bits: for n = 8, i = 1, 2,
    // 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::size_t half = len / 2;
        // The table is made for the full size, so shorter stages skip through it: n = 8 and len =
        // 4 use entries 0 and 2.
        const std::size_t stride = n / len;
        for (std::size_t i = 0; i < n; i += len) {
            for (std::size_t k = 0; k < half; ++k) {
                const double wr = cosTable[k * stride];
                const double wi = sinTable[k * stride];
                const std::size_t a = i + k;
                const std::size_t b = a + half;
                const double vr = re[b] * wr - im[b] * wi;
                const double vi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - vr;
                im[b] = im[a] - vi;
                re[a] += vr;
                im[a] += vi;
            }
        }
    }
}

} // namespace

AudioAnalyzer::AudioAnalyzer(int sampleRate, int blockSize)
    : m_sampleRate(sampleRate)
    , m_blockSize(blockSize)
    , m_window(std::size_t(blockSize))
{
    for (int i = 0; i < blockSize; ++i) {
        m_window[std::size_t(i)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (blockSize - 1));
    }
    m_cos.resize(std::size_t(blockSize / 2));
    m_sin.resize(std::size_t(blockSize / 2));
    for (int k = 0; k < blockSize / 2; ++k) {
        m_cos[std::size_t(k)] = std::cos(-2.0 * std::numbers::pi * k / blockSize);
        m_sin[std::size_t(k)] = std::sin(-2.0 * std::numbers::pi * k / blockSize);
    }
    m_pending.reserve(std::size_t(blockSize));
}

void AudioAnalyzer::feed(
    const int16_t *samples, std::size_t count, const std::function<void(const AudioLevel &)> &onLevel)
{
    for (std::size_t i = 0; i < count; ++i) {
        m_pending.push_back(samples[i] / 32768.0);
        // An incomplete block waits in m_pending for the next call: with blocks of 1024, feeding
        // 1500 samples reports once and keeps 476.
        if (m_pending.size() == std::size_t(m_blockSize)) {
            const AudioLevel level = measure(m_pending);
            m_pending.clear();
            if (onLevel) {
                onLevel(level);
            }
        }
    }
}

AudioLevel AudioAnalyzer::measure(const std::vector<double> &block) const
{
    AudioLevel level;
    if (block.size() != std::size_t(m_blockSize)) {
        return level;
    }
    double sum = 0.0;
    for (double s : block) {
        sum += s * s;
    }
    const double rms = std::sqrt(sum / double(block.size()));
    // Below -100 dB the default level is returned, which also keeps log10 away from zero.
    if (rms < 1e-5) {
        return level;
    }
    level.rmsDb = 20.0 * std::log10(rms);

    std::vector<double> re(block.size());
    std::vector<double> im(block.size(), 0.0);
    for (std::size_t i = 0; i < block.size(); ++i) {
        re[i] = block[i] * m_window[i];
    }
    fft(re, im, m_cos, m_sin);
    const std::size_t half = block.size() / 2;
    auto power = [&](std::size_t k) { return re[k] * re[k] + im[k] * im[k]; };
    std::size_t peak = 1;
    double peakPower = 0.0;
    // Bin 0 is the constant offset and the upper half mirrors the lower for real input, so neither
    // is searched.
    for (std::size_t k = 1; k < half; ++k) {
        const double p = power(k);
        if (p > peakPower) {
            peakPower = p;
            peak = k;
        }
    }
    // Parabolic interpolation on log magnitudes (half the log of the power).
    double offset = 0.0;
    // Both neighbours must lie inside the searched bins; the tiny addend below keeps log finite
    // for an empty bin.
    if (peak > 1 && peak + 1 < half) {
        const double a = 0.5 * std::log(power(peak - 1) + 1e-24);
        const double b = 0.5 * std::log(peakPower + 1e-24);
        const double c = 0.5 * std::log(power(peak + 1) + 1e-24);
        const double denominator = a - 2.0 * b + c;
        if (std::abs(denominator) > 1e-12) {
            // Shifts towards the stronger neighbour: a = 1, b = 3, c = 2 gives -0.5 / -3, about
            // 0.17 bin.
            offset = 0.5 * (a - c) / denominator;
        }
    }
    // At 48000 Hz and 1024 samples a bin is 46.875 Hz wide, so peak 10 with offset 0.25 gives
    // about 480.5 Hz.
    level.dominantHz = (double(peak) + offset) * double(m_sampleRate) / double(block.size());
    return level;
}

} // namespace telvana::media
