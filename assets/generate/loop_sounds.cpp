// Seamless loops. Every periodic part repeats a whole number of times per loop
// (tones in whole cycles, events at fixed frames with their tails wrapped round to
// the start, noise filtered as a periodic signal), so the loop has no seam.

#include "assets/generate/loop_sounds.h"

#include <cmath>

#include "assets/generate/det_math.h"
#include "assets/generate/sound_set.h"
#include "assets/generate/synth.h"

namespace korvale::assets {

namespace {

// Phase of a tone with a whole number of cycles per loop, exact at every frame.
double loopPhase(long cyclesPerLoop, long frame, long loopFrames)
{
    return twoPi * static_cast<double>((cyclesPerLoop * frame) % loopFrames) / static_cast<double>(loopFrames);
}

// One second at engineLoopRpm: a four-stroke four-cylinder engine fires twice a
// revolution, 24 times a second at 720 rpm.
Signal engine(bool worn)
{
    const long length = soundSampleRate;
    Signal s(static_cast<std::size_t>(length), 0.0);
    const int firings = static_cast<int>(engineLoopRpm / 60.0 * 2.0);
    const long crankCycles = static_cast<long>(engineLoopRpm / 60.0);
    // A drone of the crank's harmonics under the firing pulses.
    for (long n = 0; n < length; ++n) {
        double v = 0.0;
        for (long h = 1; h <= 24; ++h) {
            const double root = std::sqrt(static_cast<double>(h));
            const double weight = (h % 2 == 0 ? 1.0 : (worn ? 0.55 : 0.25)) / (root * std::sqrt(root));
            v += weight * detSin(loopPhase(crankCycles * h, n, length) + 1.7 * static_cast<double>(h));
        }
        s[static_cast<std::size_t>(n)] = 0.08 * v;
    }
    for (int k = 0; k < firings; ++k) {
        const int frame = static_cast<int>(static_cast<long>(k) * length / firings);
        // A worn engine fires unevenly and one cylinder is weak.
        const double amplitude = worn ? (k % 4 == 2 ? 0.45 : 0.8 + 0.25 * unitAt(7100, static_cast<std::uint64_t>(k)))
                                      : 0.9;
        const int jitter = worn ? static_cast<int>(noiseAt(7200, static_cast<std::uint64_t>(k)) * 90.0) : 0;
        const int at = (frame + jitter + static_cast<int>(length)) % static_cast<int>(length);
        addPartial(s, at, 82.0, 0.018, amplitude, true);
        addPartial(s, at, 164.0, 0.010, 0.45 * amplitude, true);
        addNoiseBurst(s, at, (worn ? 7300 : 6300) + static_cast<std::uint64_t>(k), bandPass(650.0, 1.1), 0.009,
                      0.7 * amplitude, true);
        if (worn) {
            // Loose valve gear and a rod knock.
            addPartial(s, (at + 260) % static_cast<int>(length), 2480.0, 0.004, 0.18, true);
            if (k % 2 == 0) {
                addPartial(s, (at + 520) % static_cast<int>(length), 1310.0, 0.006, 0.22, true);
            }
        }
    }
    if (worn) {
        Signal hiss(s.size(), 0.0);
        for (std::size_t n = 0; n < hiss.size(); ++n) {
            hiss[n] = noiseAt(7400, n);
        }
        filterPeriodic(hiss, bandPass(1800.0, 0.8));
        for (std::size_t n = 0; n < s.size(); ++n) {
            s[n] += 0.06 * hiss[n];
        }
    }
    return s;
}

// Slow gusts: a sum of slow tones that repeat a whole number of times per loop.
double gustAt(long frame, long length)
{
    return 0.5 + 0.25 * detSin(loopPhase(1, frame, length) + 0.4) + 0.15 * detSin(loopPhase(3, frame, length) + 2.1) +
           0.1 * detSin(loopPhase(5, frame, length) + 4.0);
}

Signal wind()
{
    const long length = static_cast<long>(soundSampleRate) * 6;
    Signal low(static_cast<std::size_t>(length));
    Signal high(static_cast<std::size_t>(length));
    for (long n = 0; n < length; ++n) {
        low[static_cast<std::size_t>(n)] = noiseAt(8100, static_cast<std::uint64_t>(n));
        high[static_cast<std::size_t>(n)] = noiseAt(8200, static_cast<std::uint64_t>(n));
    }
    filterPeriodic(low, lowPass(380.0, 0.7));
    filterPeriodic(low, lowPass(380.0, 0.7));
    filterPeriodic(high, bandPass(900.0, 1.6));
    Signal s(static_cast<std::size_t>(length));
    for (long n = 0; n < length; ++n) {
        const double g = gustAt(n, length);
        const std::size_t i = static_cast<std::size_t>(n);
        s[i] = (0.35 + 0.65 * g) * low[i] + 0.5 * g * g * high[i];
    }
    return s;
}

// Crickets: chirps of three short pulses, two insects at their own pitch and pace,
// over a faint low breeze.
Signal night()
{
    const long length = static_cast<long>(soundSampleRate) * 6;
    Signal s(static_cast<std::size_t>(length), 0.0);
    struct Cricket {
        double pitch;  // Hz
        int chirps;    // per loop
        double offset; // seconds
        double level;
    };
    const Cricket crickets[] = {{4650.0, 10, 0.07, 0.5}, {4180.0, 7, 0.33, 0.35}};
    for (const Cricket& c : crickets) {
        for (int k = 0; k < c.chirps; ++k) {
            const double chirp = c.offset + static_cast<double>(k) * 6.0 / c.chirps;
            for (int pulse = 0; pulse < 3; ++pulse) {
                const int at = framesOf(chirp + 0.032 * pulse) % static_cast<int>(length);
                const int pulseFrames = framesOf(0.016);
                for (int i = 0; i < pulseFrames; ++i) {
                    const double t = static_cast<double>(i) / pulseFrames;
                    const double envelope = detSin(pi * t);
                    const double v = c.level * envelope * detSin(twoPi * c.pitch * secondsOf(i));
                    s[static_cast<std::size_t>((at + i) % length)] += v;
                }
            }
        }
    }
    Signal breeze(static_cast<std::size_t>(length));
    for (long n = 0; n < length; ++n) {
        breeze[static_cast<std::size_t>(n)] = noiseAt(8300, static_cast<std::uint64_t>(n));
    }
    filterPeriodic(breeze, lowPass(250.0, 0.7));
    for (long n = 0; n < length; ++n) {
        s[static_cast<std::size_t>(n)] += 0.25 * breeze[static_cast<std::size_t>(n)];
    }
    return s;
}

}  // namespace

std::vector<std::int16_t> synthesizeLoop(const std::string& name)
{
    if (name == "engine-clean") {
        return finishLoop(engine(false), 0.8);
    }
    if (name == "engine-worn") {
        return finishLoop(engine(true), 0.8);
    }
    if (name == "wind") {
        return finishLoop(wind(), 0.7);
    }
    if (name == "night") {
        return finishLoop(night(), 0.6);
    }
    return {};
}

}  // namespace korvale::assets
