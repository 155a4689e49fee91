#pragma once
// Small building blocks of the generated sounds: filters, decaying partials, noise
// bursts and the final scaling to 16-bit samples. Loops are built with wrap-around:
// whatever runs past the end continues at the start, so the last sample leads into
// the first as smoothly as any two neighbours.

#include <cstdint>
#include <vector>

namespace korvale::assets {

constexpr int soundSampleRate = 44100;  // Hz
constexpr int soundChannels = 1;

using Signal = std::vector<double>;

int framesOf(double seconds);
double secondsOf(int frame);

// Second-order filter (direct form I).
struct Biquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double step(double x);
};
// Peak gain 1 at freq (Hz); q sets the width.
Biquad bandPass(double freq, double q);
Biquad lowPass(double freq, double q);
Biquad highPass(double freq, double q);

// Adds amplitude * e^(-t / decay) * sin(2 pi freq t) from frame start on, for as long
// as it is audible; with wrap, frames past the end land at the start.
void addPartial(Signal& out, int start, double freq, double decay, double amplitude, bool wrap = false);
// Adds filtered noise shaped by a fast attack and an exponential decay (seconds).
void addNoiseBurst(Signal& out, int start, std::uint64_t seed, Biquad filter, double decay, double amplitude,
                   bool wrap = false);
// Runs the filter over a periodic signal in place, starting from the state it has
// after one full period, so that the result is periodic too.
void filterPeriodic(Signal& signal, Biquad filter);

// Effects: a short fade at both ends, scaled so the loudest sample reaches peak (0..1).
std::vector<std::int16_t> finishEffect(Signal signal, double peak);
// Loops: scaled only; the signal must already be periodic.
std::vector<std::int16_t> finishLoop(const Signal& signal, double peak);

}  // namespace korvale::assets
