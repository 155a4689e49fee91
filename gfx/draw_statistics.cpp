/*
 * Keeps running totals of submitted draws and lets GL count fragment-shader runs between a begin
 * and an end, which the counting flag pairs up.
 */
#include "gfx/draw_statistics.h"

#include <epoxy/gl.h>

#include "gfx/gl_core.h"

namespace {

DrawStatistics totals;
GLuint fragmentQuery = 0;
bool counting = false;

}  // namespace

namespace korvale::detail {

void countDraw(long long triangles)
{
    ++totals.drawCalls;
    totals.triangles += triangles;
}

}  // namespace korvale::detail

DrawStatistics GetDrawStatistics() { return totals; }

void ResetDrawStatistics() { totals = DrawStatistics{}; }

bool BeginFragmentCount()
{
    if (counting || !korvale::detail::glCoreReady() || !epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query")) {
        return false;
    }
    // The query object is made on first use and reused afterwards.
    if (fragmentQuery == 0) {
        glGenQueries(1, &fragmentQuery);
    }
    glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, fragmentQuery);
    counting = true;
    return true;
}

long long EndFragmentCount()
{
    if (!counting) {
        return -1;
    }
    counting = false;
    glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    GLuint64 count = 0;
    // Asking for the result waits until the GPU has finished the counted draws.
    glGetQueryObjectui64v(fragmentQuery, GL_QUERY_RESULT, &count);
    return static_cast<long long>(count);
}
