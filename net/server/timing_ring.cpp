/*
 * Keeps the newest durations in a fixed ring, where a full ring has its oldest sample overwritten.
 */
#include "net/server/timing_ring.h"

#include <cmath>

namespace korvale::net {

void TimingRing::record(double milliseconds)
{
    if (!std::isfinite(milliseconds) || milliseconds < 0.0) {
        return;
    }
    samples[next] = milliseconds;
    next = (next + 1) % timingRingSize;
    if (count < timingRingSize) {
        ++count;
    }
}

}  // namespace korvale::net
