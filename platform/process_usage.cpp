/*
 * Takes one reading of memory and processor time; the two are read independently, so one can fail
 * while the other is still reported.
 */
#include "platform/process_usage.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace korvale {

ProcessUsageSample sampleProcessUsage()
{
    ProcessUsageSample sample;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize > 0) {
        if (std::FILE* file = std::fopen("/proc/self/statm", "re")) {
            unsigned long long total = 0;
            unsigned long long resident = 0;
            // The file counts in pages, with the resident count second: 2500 pages of 4096 bytes
            // become 10,240,000 bytes. Both numbers must parse before the flag is set.
            if (std::fscanf(file, "%llu %llu", &total, &resident) == 2) {
                sample.residentBytes = static_cast<uint64_t>(resident) * static_cast<uint64_t>(pageSize);
                sample.memoryKnown = true;
            }
            std::fclose(file);
        }
    }
    timespec now{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) == 0) {
        sample.processorSeconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
        sample.processorKnown = true;
    }
    return sample;
}

}  // namespace korvale
