/*
 * Turns raw timings into the figures shown on the performance pages. A frame is opened by
 * beginFrame, gathers its parts through addScopeTime and is closed by commitFrame, which moves the
 * totals into rings where a new sample replaces the oldest once the ring is full. Apart from that,
 * sampleProcessStats turns growing totals into per-second rates by comparing them with the
 * previous sample.
 */
#include "app/state/performance_monitor.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/core/app.h"
#include "platform/process_usage.h"

namespace korvale {

void SampleRing::push(double milliseconds)
{
    // Negative zero passes: it is a real zero-length timing.
    if (!std::isfinite(milliseconds) || milliseconds < 0.0) {
        return;
    }
    values[next] = milliseconds;
    next = (next + 1) % sampleRingSize;
    count = std::min<uint64_t>(count + 1, sampleRingSize);
}

double SampleRing::mean() const
{
    if (count == 0) {
        return 0.0;
    }
    double sum = 0.0;
    for (uint64_t i = 0; i < count; ++i) {
        sum += values[i];
    }
    return sum / static_cast<double>(count);
}

RingSummary SampleRing::summary() const
{
    const uint64_t n = count;
    if (n == 0) {
        return RingSummary{};
    }
    // Until the ring is full the valid samples are exactly slots 0..count-1.
    std::array<double, sampleRingSize> sorted;
    std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), sorted.begin());
    RingSummary s;
    s.mean = mean();
    std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
    const double size = static_cast<double>(n);
    // Nearest rank: with 10 samples, 0.95 gives ceil(9.5) - 1 = 9, the largest. The min keeps
    // rounding from reaching past the valid part.
    auto rank = [&](double fraction) {
        const uint64_t nearest = static_cast<uint64_t>(std::ceil(fraction * size)) - 1;
        return sorted[std::min(nearest, n - 1)];
    };
    s.p95 = rank(0.95);
    s.p99 = rank(0.99);
    s.peak = sorted[n - 1];
    return s;
}

void PerformanceMonitor::beginFrame(double frameMs)
{
    current.fill(0.0);
    samplePending = true;
    frameRing.push(frameMs);
}

// Scopes not timed in this frame are pushed as 0, so their means are per frame, not per use. The
// flag makes a second commit do nothing.
void PerformanceMonitor::commitFrame()
{
    if (!samplePending) {
        return;
    }
    for (std::size_t i = 0; i < performanceScopeCount; ++i) {
        scopeRings[i].push(current[i]);
    }
    samplePending = false;
}

// Several timings of one scope in a frame add up; outside an open frame they are dropped.
void PerformanceMonitor::addScopeTime(PerformanceScope scope, double milliseconds)
{
    if (samplePending) {
        current[static_cast<std::size_t>(scope)] += milliseconds;
    }
}

int64_t monotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// seconds must not be zero. The check comes first because an unsigned difference would wrap when a
// total has restarted. From 100 to 130 in 2 s gives 15.
double counterRate(uint64_t total, uint64_t previous, double seconds)
{
    if (total < previous) {
        return 0.0;
    }
    return static_cast<double>(total - previous) / seconds;
}

void App::sampleProcessStats()
{
    const int64_t now = monotonicNanoseconds();
    const double elapsed = static_cast<double>(now - lastProcessSampleTime) / 1e9;
    if (lastProcessSampleTime != 0 && elapsed < 1.0) {
        return;
    }
    const ProcessUsageSample sample = sampleProcessUsage();
    // Read also while disconnected: the client keeps its totals across connections.
    const net::NetworkStats& stats = client.networkStats();
    const uint64_t receivedTotal = stats.snapshotsAccepted;
    const uint64_t decodedTotal = stats.worldsDecoded;
    const uint64_t coalescedTotal = stats.supersededSnapshots;
    // The first call only stores a baseline, as there is nothing to compare with.
    if (lastProcessSampleTime != 0) {
        if (sample.processorKnown && processUsage.processorKnown) {
            // 0.5 processor seconds in 1.25 s gives 40; several busy cores can exceed 100.
            cpuPercent = std::max(0.0, (sample.processorSeconds - processUsage.processorSeconds) * 100.0 / elapsed);
        }
        decodedPerSecond = counterRate(decodedTotal, previousDecodedTotal, elapsed);
        receivedPerSecond = counterRate(receivedTotal, previousReceivedTotal, elapsed);
        coalescedPerSecond = counterRate(coalescedTotal, previousCoalescedTotal, elapsed);
    }
    previousDecodedTotal = decodedTotal;
    previousReceivedTotal = receivedTotal;
    previousCoalescedTotal = coalescedTotal;
    processUsage = sample;
    lastProcessSampleTime = now;
}

}  // namespace korvale
