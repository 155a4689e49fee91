/*
 * Computes sine, cosine, exponential and hashed noise from plain arithmetic and exact steps such
 * as floor and ldexp, because the last bits of the library's sin, cos and exp can differ between
 * platforms. Sine and exponential shrink the argument first, then sum a short series. Noise
 * depends on seed and index alone, so samples can be asked for in any order.
 */
#include "assets/generate/det_math.h"

#include <cmath>

namespace korvale::assets {

namespace {

// pi / 2 split so that k * halfPiHigh is exact for the k the generators use.
constexpr double halfPiHigh = 1.5707963267341256e+00;
constexpr double halfPiLow = 6.0771005065061922e-11;

// Taylor series on |r| <= pi / 4; the last terms are below one part in 1e17.
double sinSeries(double r)
{
    const double r2 = r * r;
    double sum = 1.0 / 6227020800.0;
    sum = 1.0 / 39916800.0 - r2 * sum;
    sum = 1.0 / 362880.0 - r2 * sum;
    sum = 1.0 / 5040.0 - r2 * sum;
    sum = 1.0 / 120.0 - r2 * sum;
    sum = 1.0 / 6.0 - r2 * sum;
    return r - r * r2 * sum;
}

double cosSeries(double r)
{
    const double r2 = r * r;
    double sum = 1.0 / 87178291200.0;
    sum = 1.0 / 479001600.0 - r2 * sum;
    sum = 1.0 / 3628800.0 - r2 * sum;
    sum = 1.0 / 40320.0 - r2 * sum;
    sum = 1.0 / 720.0 - r2 * sum;
    sum = 1.0 / 24.0 - r2 * sum;
    sum = 0.5 - r2 * sum;
    return 1.0 - r2 * sum;
}

std::uint64_t mix(std::uint64_t z)
{
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

double detSin(double x)
{
    const double k = std::floor(x / (pi / 2.0) + 0.5);
    const double r = (x - k * halfPiHigh) - k * halfPiLow;
    // fmod keeps the sign of k, so 4 is added first: x = -pi / 2 gives k = -1, quadrant 3 and
    // -cos(0) = -1.
    const long quadrant = static_cast<long>(std::fmod(k, 4.0) + 4.0) % 4;
    switch (quadrant) {
    case 0:
        return sinSeries(r);
    case 1:
        return cosSeries(r);
    case 2:
        return -sinSeries(r);
    default:
        return -cosSeries(r);
    }
}

double detCos(double x)
{
    return detSin(x + pi / 2.0);
}

double detExp(double x)
{
    if (x < -700.0) {
        return 0.0;
    }
    constexpr double ln2High = 6.93147180369123816490e-01;
    constexpr double ln2Low = 1.90821492927058770002e-10;
    // Splits x into k * ln 2 + r: for x = 1, k is 1 and r about 0.307, the series gives 1.359 and
    // ldexp doubles it to 2.718.
    const double k = std::floor(x / 0.69314718055994530942 + 0.5);
    const double r = (x - k * ln2High) - k * ln2Low;
    double sum = 1.0;
    for (int n = 13; n >= 1; --n) {
        sum = 1.0 + r * sum / n;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

double unitAt(std::uint64_t seed, std::uint64_t index)
{
    // The seed is hashed before the index goes in; with a plain xor, seed 5000 at index 1 would
    // equal seed 5001 at index 0.
    const std::uint64_t bits = mix(mix(seed) ^ index);
    return static_cast<double>(bits >> 11) * (1.0 / 9007199254740992.0);
}

double noiseAt(std::uint64_t seed, std::uint64_t index)
{
    return unitAt(seed, index) * 2.0 - 1.0;
}

}  // namespace korvale::assets
