#pragma once
// Logging and the allocator that image, font and mesh memory is freed with.

// Messages below the level are dropped; default LOG_INFO.
void SetTraceLogLevel(int logType);
// printf-style; written to standard error as "LEVEL: text".
void TraceLog(int logType, const char* text, ...) __attribute__((format(printf, 2, 3)));

// Zero-filled (calloc); free with MemFree.
void* MemAlloc(unsigned int size);
void* MemRealloc(void* ptr, unsigned int size);
void MemFree(void* ptr);
