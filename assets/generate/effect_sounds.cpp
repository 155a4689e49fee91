// One-shot effects, each a few partials and noise bursts placed in time. Every effect
// has its own noise seed, so two effects never share a grain.

#include "assets/generate/effect_sounds.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "assets/generate/det_math.h"
#include "assets/generate/sound_set.h"
#include "assets/generate/synth.h"

namespace korvale::assets {

namespace {

// The buffer made here fixes the length of the effect: partials and bursts are added into it, and
// without wrap whatever runs past its end is dropped.
Signal silence(double seconds)
{
    return Signal(static_cast<std::size_t>(framesOf(seconds)), 0.0);
}

// One combustion in a cylinder: a low exhaust thump with a short rasp.
void addFiring(Signal& out, int frame, double amplitude, std::uint64_t seed, bool wrap = false)
{
    addPartial(out, frame, 82.0, 0.018, amplitude, wrap);
    addPartial(out, frame, 164.0, 0.010, 0.45 * amplitude, wrap);
    addNoiseBurst(out, frame, seed, bandPass(650.0, 1.1), 0.009, 0.7 * amplitude, wrap);
}

// Frames at which a four-cylinder four-stroke engine fires (twice a revolution)
// between from and to seconds, at the given speed in revolutions per minute.
std::vector<int> firingFrames(double from, double to, const std::function<double(double)>& rpmAt)
{
    std::vector<int> frames;
    // Revolutions are summed frame by frame, so the spacing follows a changing speed. A firing
    // falls where the count of half turns steps up, the first one half a turn after from. A steady
    // 720 rpm is 12 turns, so 24 firings, a second.
    double turns = 0.0;
    const int first = framesOf(from);
    const int last = framesOf(to);
    for (int n = first; n < last; ++n) {
        const double before = turns;
        turns += rpmAt(secondsOf(n)) / 60.0 / soundSampleRate;
        if (std::floor(turns * 2.0) > std::floor(before * 2.0)) {
            frames.push_back(n);
        }
    }
    return frames;
}

// The starter motor turning the engine over (about 210 rpm: compressions at 7 Hz).
void addCranking(Signal& out, double from, double to, std::uint64_t seed)
{
    const int first = framesOf(from);
    // The loop below writes to out directly, without the bounds check of addPartial, so the end is
    // held to the buffer.
    const int last = std::min(framesOf(to), static_cast<int>(out.size()));
    Biquad grind = bandPass(1800.0, 2.0);
    double phase = 0.0;
    for (int n = first; n < last; ++n) {
        const double t = secondsOf(n - first);
        // Swings between 0 and 1 seven times a second, starting at 1; it drives both the pitch
        // (236 to 264 Hz) and the loudness of the whine.
        const double compression = 0.5 + 0.5 * detCos(twoPi * 7.0 * t);
        // The phase is accumulated because the pitch keeps changing; multiplying the current pitch
        // by the time would make the phase jump about.
        phase += twoPi * (236.0 + 28.0 * compression) / soundSampleRate;
        const double whine = 0.35 * detSin(phase) + 0.15 * detSin(2.0 * phase) + 0.08 * detSin(3.0 * phase);
        const double gear = 0.12 * grind.step(noiseAt(seed, static_cast<std::uint64_t>(n)));
        // Fades over 30 ms at each end, so the motor cuts in and out without a click even in the
        // middle of an effect.
        const double ramp = std::min(1.0, t / 0.03) * std::min(1.0, (secondsOf(last) - secondsOf(n)) / 0.03);
        out[static_cast<std::size_t>(n)] += ramp * (0.55 + 0.45 * compression) * (whine + gear);
    }
    // One thump per compression, just after each peak of the whine. From 0 to 0.36 s they fall at
    // 0.02, 0.163 and 0.306 s.
    for (double t = from + 0.02; t < to - 0.02; t += 1.0 / 7.0) {
        addPartial(out, framesOf(t), 66.0, 0.03, 0.45);
        // The start time in milliseconds goes into the seed, so each thump gets its own grain:
        // with seed 201, the one at 0.163 s uses 202 + 162 = 364.
        addNoiseBurst(out, framesOf(t), seed + 1 + static_cast<std::uint64_t>(t * 1000.0), lowPass(420.0, 0.7), 0.02,
                      0.3);
    }
}

Signal starter()
{
    Signal s = silence(0.65);
    addCranking(s, 0.0, 0.65, 101);
    return s;
}

Signal start()
{
    Signal s = silence(1.4);
    // The starter runs on to 0.36 s, overlapping the first firings by 60 ms so that no gap is
    // heard between them.
    addCranking(s, 0.0, 0.36, 201);
    // Catches at 0.3 s, flares to 1300 rpm and settles towards idle.
    auto rpm = [](double t) {
        // The term (x / 0.18) * exp(1 - x / 0.18) is 0 at the catch and peaks at exactly 1 when x
        // = 0.18, so the speed reaches 720 + 580 = 1300 rpm at 0.48 s and is back to about 741 rpm
        // at 1.4 s.
        const double x = t - 0.3;
        return engineLoopRpm + 580.0 * (x / 0.18) * detExp(1.0 - x / 0.18);
    };
    std::uint64_t k = 0;
    for (int f : firingFrames(0.3, 1.4, rpm)) {
        const double t = secondsOf(f);
        // Full level up to 1 s, then a straight fade that reaches zero at 1.4 s, the end of the
        // buffer.
        const double fade = t > 1.0 ? 1.0 - (t - 1.0) / 0.4 : 1.0;
        addFiring(s, f, 0.9 * fade, 2000 + k++);
    }
    return s;
}

Signal stop()
{
    Signal s = silence(0.95);
    // The speed falls in a straight line, so the firings spread out as they fade: 0.7 s at a mean
    // of 360 rpm is 4.2 turns, which gives 8 firings.
    auto rpm = [](double t) { return t < 0.7 ? engineLoopRpm * (1.0 - t / 0.7) : 0.0; };
    std::uint64_t k = 0;
    for (int f : firingFrames(0.0, 0.7, rpm)) {
        const double t = secondsOf(f);
        // Dividing by 0.75 rather than 0.7 keeps the level above zero until the last firing.
        addFiring(s, f, 0.9 * (1.0 - t / 0.75), 3000 + k++);
    }
    // The engine rocks back on its mounts.
    addPartial(s, framesOf(0.72), 58.0, 0.05, 0.5);
    addNoiseBurst(s, framesOf(0.72), 3900, lowPass(300.0, 0.7), 0.03, 0.35);
    return s;
}

Signal failedStart()
{
    Signal s = silence(1.1);
    // The starter keeps turning through both coughs below, and a low thud marks the moment it lets
    // go at 0.8 s.
    addCranking(s, 0.0, 0.8, 401);
    // Two weak coughs that do not catch.
    addFiring(s, framesOf(0.27), 0.5, 4100);
    addFiring(s, framesOf(0.52), 0.35, 4101);
    addPartial(s, framesOf(0.8), 60.0, 0.05, 0.35);
    return s;
}

Signal horn()
{
    Signal s = silence(0.55);
    // The filter carries its history from frame to frame, so the loop must run in order, one step
    // per frame.
    Biquad tone = lowPass(2600.0, 0.7);
    const double freqs[2] = {412.0, 518.0};
    for (std::size_t n = 0; n < s.size(); ++n) {
        const double t = secondsOf(static_cast<int>(n));
        double v = 0.0;
        for (double f : freqs) {
            for (int h = 1; h <= 9; ++h) {
                // Nine harmonics at 1 / h approach a sawtooth, which gives the reedy edge. The
                // pitch is fixed, so the phase can come straight from t.
                v += detSin(twoPi * f * h * t) / h;
            }
        }
        // Applied after the filter, so its ringing is faded too. The 0.55 must match the buffer
        // length: past it this factor would turn negative and the tone would grow again, inverted.
        const double envelope = std::min(1.0, t / 0.015) * std::min(1.0, (0.55 - t) / 0.06);
        s[n] = tone.step(v) * envelope;
    }
    return s;
}

// Heel and toe on dry ground; variations differ in grain, weight and timing.
Signal step(int variation)
{
    Signal s = silence(0.24);
    // Both tables are indexed by variation without a check, so it must be 0, 1 or 2; a further
    // variation needs an entry in each.
    const double cut[3] = {950.0, 1250.0, 800.0};
    const double toe[3] = {0.055, 0.065, 0.05};
    // Seeds lie 100 apart, leaving room for the heel and toe bursts: variation 2 uses 5200 and
    // 5201.
    const std::uint64_t seed = 5000 + static_cast<std::uint64_t>(variation) * 100;
    addPartial(s, 0, 78.0 + 6.0 * variation, 0.025, 0.6);
    addNoiseBurst(s, 0, seed, lowPass(cut[variation], 0.8), 0.03, 1.0);
    addNoiseBurst(s, framesOf(toe[variation]), seed + 1, bandPass(cut[variation] * 1.8, 0.9), 0.025, 0.6);
    return s;
}

Signal click()
{
    Signal s = silence(0.05);
    // Decays of a few milliseconds make this a tick rather than a tone. The second partial would
    // last 9 * 6 = 54 ms, so its inaudible tail is cut at 50 ms.
    addPartial(s, 0, 3100.0, 0.004, 1.0);
    addPartial(s, 0, 1240.0, 0.006, 0.5);
    addNoiseBurst(s, 0, 8000, highPass(2000.0, 0.7), 0.0015, 0.6);
    return s;
}

Signal pickup()
{
    Signal s = silence(0.32);
    addNoiseBurst(s, 0, 9000, bandPass(2600.0, 0.8), 0.07, 0.6);
    addNoiseBurst(s, framesOf(0.05), 9001, bandPass(1700.0, 0.9), 0.05, 0.5);
    // The low tone and the dull burst start on the same frame, so they are heard as one thud after
    // the two rustles.
    addPartial(s, framesOf(0.12), 120.0, 0.03, 0.6);
    addNoiseBurst(s, framesOf(0.12), 9002, lowPass(500.0, 0.7), 0.025, 0.4);
    return s;
}

Signal wood()
{
    Signal s = silence(0.45);
    // The pitches are not whole multiples of the lowest (431 / 188 is about 2.3), as in a struck
    // bar, and the higher ones die sooner, which keeps the knock short and dull.
    addPartial(s, 0, 188.0, 0.06, 0.8);
    addPartial(s, 0, 431.0, 0.04, 0.6);
    addPartial(s, 0, 879.0, 0.025, 0.4);
    addPartial(s, 0, 1517.0, 0.015, 0.25);
    addNoiseBurst(s, 0, 10000, lowPass(2500.0, 0.7), 0.006, 0.8);
    return s;
}

Signal metal()
{
    Signal s = silence(1.2);
    // Each row is frequency, decay and amplitude, in the order addPartial takes them. The lowest
    // is still at about 11 percent when the buffer ends at 1.2 s, so it relies on the fade-out in
    // finishEffect to end without a click.
    const double partials[5][3] = {
        {523.0, 0.55, 0.7}, {1171.0, 0.42, 0.5}, {1843.0, 0.3, 0.4}, {2791.0, 0.18, 0.3}, {3907.0, 0.11, 0.2}};
    for (const auto& p : partials) {
        addPartial(s, 0, p[0], p[1], p[2]);
    }
    addNoiseBurst(s, 0, 11000, highPass(1500.0, 0.7), 0.004, 0.9);
    return s;
}

Signal swing()
{
    Signal s = silence(0.42);
    const double length = 0.42;
    for (std::size_t n = 0; n < s.size(); ++n) {
        const double t = secondsOf(static_cast<int>(n)) / length;
        // The squared sine is zero at both ends and peaks in the middle, so the noise swells and
        // dies without an edge.
        const double envelope = detSin(pi * t) * detSin(pi * t);
        s[n] = envelope * noiseAt(12000, n);
    }
    // The blade speeds up and slows down: the hiss rises in pitch and falls back, its
    // band re-designed every 64 frames as the centre moves.
    Signal out(s.size(), 0.0);
    Biquad band = bandPass(600.0, 2.0);
    for (std::size_t n = 0; n < s.size(); ++n) {
        if (n % 64 == 0) {
            const double t = secondsOf(static_cast<int>(n)) / length;
            // The centre runs from 600 Hz at the ends to 2800 Hz in the middle of the swing.
            const Biquad next = bandPass(600.0 + 2200.0 * detSin(pi * t), 2.0);
            // Just the coefficients are copied. Assigning the whole filter would replace its
            // history as well and put a small jump in the hiss every 64 frames.
            band.b0 = next.b0;
            band.b1 = next.b1;
            band.b2 = next.b2;
            band.a1 = next.a1;
            band.a2 = next.a2;
        }
        out[n] = band.step(s[n]);
    }
    return out;
}

Signal shotgun()
{
    Signal s = silence(1.2);
    // A bright crack that dies quickly, then from 10 ms a duller and much longer roar; the two low
    // partials give the weight.
    addNoiseBurst(s, 0, 13000, lowPass(5000.0, 0.7), 0.05, 1.0);
    addNoiseBurst(s, framesOf(0.01), 13001, lowPass(900.0, 0.7), 0.3, 0.45);
    addPartial(s, 0, 55.0, 0.12, 0.9);
    addPartial(s, 0, 92.0, 0.08, 0.5);
    return s;
}

// A metal part hitting its stop: a bright click with a low knock.
void addClack(Signal& s, double at, std::uint64_t seed, double weight)
{
    addPartial(s, framesOf(at), 2150.0, 0.015, 0.5);
    addPartial(s, framesOf(at), 3420.0, 0.01, 0.35);
    // The weight scales this knock alone, so a lighter part clicks just as brightly but with less
    // body.
    addPartial(s, framesOf(at), 180.0, 0.03, 0.6 * weight);
    addNoiseBurst(s, framesOf(at), seed, highPass(1200.0, 0.7), 0.005, 0.7);
}

Signal pump()
{
    Signal s = silence(0.48);
    // Two strokes, each a scrape that leads into a clack: 0 to 0.06 s, then 0.16 to 0.24 s with
    // the heavier stop.
    addNoiseBurst(s, 0, 14000, bandPass(2400.0, 1.5), 0.04, 0.3);
    addClack(s, 0.06, 14001, 0.8);
    addNoiseBurst(s, framesOf(0.16), 14002, bandPass(2000.0, 1.5), 0.04, 0.3);
    addClack(s, 0.24, 14003, 1.0);
    return s;
}

Signal reload()
{
    Signal s = silence(0.5);
    addNoiseBurst(s, 0, 15000, bandPass(3000.0, 1.2), 0.06, 0.5);
    addPartial(s, framesOf(0.04), 900.0, 0.02, 0.3);
    addClack(s, 0.28, 15001, 0.5);
    return s;
}

Signal dryFire()
{
    Signal s = silence(0.15);
    addPartial(s, 0, 2800.0, 0.006, 0.8);
    addPartial(s, 0, 4520.0, 0.004, 0.5);
    addNoiseBurst(s, 0, 16000, highPass(3000.0, 0.7), 0.002, 0.6);
    return s;
}

Signal dummyHit()
{
    Signal s = silence(0.36);
    addPartial(s, 0, 96.0, 0.07, 0.9);
    addPartial(s, 0, 161.0, 0.05, 0.5);
    addNoiseBurst(s, 0, 17000, lowPass(650.0, 0.7), 0.04, 0.8);
    return s;
}

// A ratchet click of the brake lever.
void addRatchet(Signal& s, double at, std::uint64_t seed)
{
    addPartial(s, framesOf(at), 3200.0, 0.003, 0.6);
    addPartial(s, framesOf(at), 1480.0, 0.005, 0.4);
    addNoiseBurst(s, framesOf(at), seed, highPass(2500.0, 0.7), 0.0015, 0.4);
}

Signal brakeApply()
{
    Signal s = silence(0.5);
    double at = 0.01;
    for (int i = 0; i < 6; ++i) {
        addRatchet(s, at, 18000 + static_cast<std::uint64_t>(i));
        // Each gap is 4 ms longer than the last, as if the lever grew stiffer: clicks at 0.01,
        // 0.06, 0.114, 0.172, 0.234 and 0.3 s. The loop leaves at on 0.37 s, where the closing
        // thud goes.
        at += 0.05 + 0.004 * i;
    }
    addPartial(s, framesOf(at), 210.0, 0.03, 0.4);
    return s;
}

Signal brakeRelease()
{
    Signal s = silence(0.36);
    addRatchet(s, 0.01, 19000);
    addPartial(s, framesOf(0.12), 250.0, 0.05, 0.7);
    addNoiseBurst(s, framesOf(0.12), 19001, lowPass(800.0, 0.7), 0.03, 0.5);
    return s;
}

}  // namespace

std::vector<std::int16_t> synthesizeEffect(const std::string& name)
{
    struct Recipe {
        const char* name;
        std::function<Signal()> make;
        double peak;  // 0..1 of full scale
    };
    // The names must match effectSoundNames, since an unmatched one yields no samples.
    // finishEffect scales the loudest sample to peak, so amplitudes inside a recipe set its
    // balance, while peak sets how loud it is next to the other effects. Just the matching recipe
    // is run.
    const Recipe recipes[] = {
        {"starter", starter, 0.8},
        {"start", start, 0.85},
        {"stop", stop, 0.8},
        {"failed-start", failedStart, 0.8},
        {"horn", horn, 0.8},
        {"step0", [] { return step(0); }, 0.6},
        {"step1", [] { return step(1); }, 0.6},
        {"step2", [] { return step(2); }, 0.6},
        {"click", click, 0.5},
        {"pickup", pickup, 0.6},
        {"wood", wood, 0.8},
        {"metal", metal, 0.75},
        {"swing", swing, 0.7},
        {"shotgun", shotgun, 0.95},
        {"pump", pump, 0.75},
        {"reload", reload, 0.7},
        {"dry-fire", dryFire, 0.6},
        {"dummy-hit", dummyHit, 0.8},
        {"parking-brake-apply", brakeApply, 0.6},
        {"parking-brake-release", brakeRelease, 0.6},
    };
    for (const Recipe& r : recipes) {
        if (name == r.name) {
            return finishEffect(r.make(), r.peak);
        }
    }
    return {};
}

}  // namespace korvale::assets
