/*
 * Filters and formats log lines against one shared level, and wraps the C heap for memory callers
 * hand back through the same layer. The level is atomic, so one thread may change it while others
 * log. A LOG_FATAL message is only written; the program carries on.
 */
#include "gfx/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "gfx/types.h"

namespace {

std::atomic<int> logLevel{LOG_INFO};

const char* levelName(int level)
{
    switch (level) {
    case LOG_TRACE:
        return "TRACE";
    case LOG_DEBUG:
        return "DEBUG";
    case LOG_INFO:
        return "INFO";
    case LOG_WARNING:
        return "WARNING";
    case LOG_ERROR:
        return "ERROR";
    case LOG_FATAL:
        return "FATAL";
    default:
        return "LOG";
    }
}

}  // namespace

void SetTraceLogLevel(int logType)
{
    logLevel = logType;
}

void TraceLog(int logType, const char* text, ...)
{
    if (logType < logLevel.load()) {
        return;
    }
    // Longer messages are cut at 2047 characters plus the terminating zero.
    char line[2048];
    va_list args;
    va_start(args, text);
    std::vsnprintf(line, sizeof(line), text, args);
    va_end(args);
    std::fprintf(stderr, "%s: %s\n", levelName(logType), line);
}

void* MemAlloc(unsigned int size)
{
    return std::calloc(size, 1);
}

void* MemRealloc(void* ptr, unsigned int size)
{
    // Bytes gained by growing are not zeroed, unlike those from MemAlloc.
    return std::realloc(ptr, size);
}

void MemFree(void* ptr)
{
    std::free(ptr);
}
