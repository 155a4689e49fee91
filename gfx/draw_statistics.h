#pragma once
// What the drawing layer sent to GL, for benchmarks and frame reports: draw calls and
// triangles counted as they are submitted, and the fragment-shader invocations GL
// itself counts (a pipeline statistics query) between a begin and an end.

struct DrawStatistics {
    long long drawCalls = 0;
    long long triangles = 0;
};

// Totals since the last reset.
DrawStatistics GetDrawStatistics();
void ResetDrawStatistics();

// False where the driver lacks the query (the count is then -1).
bool BeginFragmentCount();
long long EndFragmentCount();
