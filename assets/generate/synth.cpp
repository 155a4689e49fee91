/*
 * Builds sounds in a buffer of doubles and turns them into 16-bit samples. Partials and noise
 * bursts are added to what the buffer already holds, so layers can overlap and exceed 1 freely.
 * The finishing step then scales the whole signal to the wanted peak. Filters are small recursive
 * ones with their own history, passed by value so that each burst works on its own copy.
 */
#include "assets/generate/synth.h"

#include <algorithm>
#include <cmath>

#include "assets/generate/det_math.h"

namespace korvale::assets {

namespace {

// A partial or burst stops once it has fallen below this fraction of its start.
constexpr double audibleDecays = 9.0;

// Dividing by a0 here lets Biquad::step leave that coefficient out.
Biquad normalized(double b0, double b1, double b2, double a0, double a1, double a2)
{
    Biquad f;
    f.b0 = b0 / a0;
    f.b1 = b1 / a0;
    f.b2 = b2 / a0;
    f.a1 = a1 / a0;
    f.a2 = a2 / a0;
    return f;
}

// With wrap, a tail past the end continues at the start, as a loop needs; without it the tail is
// dropped. The index must not be negative.
void addAt(Signal& out, long index, double value, bool wrap)
{
    const long n = static_cast<long>(out.size());
    if (wrap) {
        out[static_cast<std::size_t>(index % n)] += value;
    } else if (index < n) {
        out[static_cast<std::size_t>(index)] += value;
    }
}

std::vector<std::int16_t> quantize(const Signal& signal, double peak)
{
    double loudest = 0.0;
    for (double v : signal) {
        loudest = std::max(loudest, std::fabs(v));
    }
    // A silent or empty signal gets gain 0 instead of a division by zero.
    const double gain = loudest > 0.0 ? peak * 32767.0 / loudest : 0.0;
    std::vector<std::int16_t> out(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const double v = std::clamp(std::floor(signal[i] * gain + 0.5), -32767.0, 32767.0);
        out[i] = static_cast<std::int16_t>(v);
    }
    return out;
}

}  // namespace

int framesOf(double seconds)
{
    return static_cast<int>(std::floor(seconds * soundSampleRate + 0.5));
}

double secondsOf(int frame)
{
    return static_cast<double>(frame) / soundSampleRate;
}

double Biquad::step(double x)
{
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older value must be moved first, or x1 and y1 would be overwritten before they reach x2
    // and y2.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

Biquad bandPass(double freq, double q)
{
    const double w = twoPi * freq / soundSampleRate;
    const double alpha = detSin(w) / (2.0 * q);
    return normalized(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * detCos(w), 1.0 - alpha);
}

Biquad lowPass(double freq, double q)
{
    const double w = twoPi * freq / soundSampleRate;
    const double alpha = detSin(w) / (2.0 * q);
    const double c = detCos(w);
    return normalized((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

Biquad highPass(double freq, double q)
{
    const double w = twoPi * freq / soundSampleRate;
    const double alpha = detSin(w) / (2.0 * q);
    const double c = detCos(w);
    return normalized((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

void addPartial(Signal& out, int start, double freq, double decay, double amplitude, bool wrap)
{
    // Nine decay times, when the envelope is down to e^-9, about 0.0001 of its start: a decay of
    // 0.018 s runs for 0.162 s.
    const int length = framesOf(decay * audibleDecays);
    for (int i = 0; i < length; ++i) {
        const double t = secondsOf(i);
        addAt(out, static_cast<long>(start) + i, amplitude * detExp(-t / decay) * detSin(twoPi * freq * t), wrap);
    }
}

void addNoiseBurst(Signal& out, int start, std::uint64_t seed, Biquad filter, double decay, double amplitude, bool wrap)
{
    const int length = framesOf(decay * audibleDecays);
    const double attack = 0.0015;
    for (int i = 0; i < length; ++i) {
        const double t = secondsOf(i);
        // The first factor rises from zero within a few milliseconds, which softens the onset of
        // the noise.
        const double envelope = (1.0 - detExp(-t / attack)) * detExp(-t / decay);
        // The noise is indexed from the start of the burst, so the same seed gives the same grain
        // wherever the burst is placed.
        const double v = filter.step(noiseAt(seed, static_cast<std::uint64_t>(i)));
        addAt(out, static_cast<long>(start) + i, amplitude * envelope * v, wrap);
    }
}

void filterPeriodic(Signal& signal, Biquad filter)
{
    // The first pass throws its output away and just fills the filter's history, so the second
    // begins as if the signal had already been playing and its end meets its start.
    for (double v : signal) {
        filter.step(v);
    }
    for (double& v : signal) {
        v = filter.step(v);
    }
}

std::vector<std::int16_t> finishEffect(Signal signal, double peak)
{
    // Short fades bring the first and last samples to zero, so playback starts and stops without a
    // click. They come before quantize so that the peak is measured on the faded signal.
    const int fadeIn = std::min(framesOf(0.002), static_cast<int>(signal.size()));
    const int fadeOut = std::min(framesOf(0.012), static_cast<int>(signal.size()));
    for (int i = 0; i < fadeIn; ++i) {
        signal[static_cast<std::size_t>(i)] *= static_cast<double>(i) / fadeIn;
    }
    for (int i = 0; i < fadeOut; ++i) {
        signal[signal.size() - 1 - static_cast<std::size_t>(i)] *= static_cast<double>(i) / fadeOut;
    }
    return quantize(signal, peak);
}

// No fades here: they would leave a dip at the seam on every pass of the loop.
std::vector<std::int16_t> finishLoop(const Signal& signal, double peak)
{
    return quantize(signal, peak);
}

}  // namespace korvale::assets
