#include "media/audio_analyzer.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace telvana::media {

namespace {

void fft(std::vector<std::complex<double>> &a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / double(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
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
    m_pending.reserve(std::size_t(blockSize));
}

void AudioAnalyzer::feed(const int16_t *samples, std::size_t count, const std::function<void(const AudioLevel &)> &onLevel)
{
    for (std::size_t i = 0; i < count; ++i) {
        m_pending.push_back(samples[i] / 32768.0);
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
    if (rms < 1e-5) {
        return level;
    }
    level.rmsDb = 20.0 * std::log10(rms);

    std::vector<std::complex<double>> spectrum(block.size());
    for (std::size_t i = 0; i < block.size(); ++i) {
        spectrum[i] = block[i] * m_window[i];
    }
    fft(spectrum);
    const std::size_t half = block.size() / 2;
    std::size_t peak = 1;
    double peakMagnitude = 0.0;
    for (std::size_t k = 1; k < half; ++k) {
        const double magnitude = std::abs(spectrum[k]);
        if (magnitude > peakMagnitude) {
            peakMagnitude = magnitude;
            peak = k;
        }
    }
    double offset = 0.0;
    if (peak > 1 && peak + 1 < half) {
        const double a = std::log(std::abs(spectrum[peak - 1]) + 1e-12);
        const double b = std::log(peakMagnitude + 1e-12);
        const double c = std::log(std::abs(spectrum[peak + 1]) + 1e-12);
        const double denominator = a - 2.0 * b + c;
        if (std::abs(denominator) > 1e-12) {
            offset = 0.5 * (a - c) / denominator;
        }
    }
    level.dominantHz = (double(peak) + offset) * double(m_sampleRate) / double(block.size());
    return level;
}

} // namespace telvana::media
