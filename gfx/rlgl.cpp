// The batch keeps vertices in client memory with a list of draw calls (primitive,
// texture, range). A flush uploads them in one buffer and draws them with the
// current program and the modelview-projection in force at the flush, which is
// why every matrix or render-state change flushes first.

#include "gfx/rlgl.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/gl_core.h"
#include "gfx/log.h"
#include "gfx/math.h"

namespace {

// The vertex as it lies in the buffer, 24 bytes with no padding. The attribute pointers set in
// glCoreInit take their offsets and stride from this struct, so a field of another type or size
// needs its pointer changed there too.
struct BatchVertex {
    float x, y, z;
    float u, v;
    unsigned char r, g, b, a;
};

// A run of count vertices starting at first in Core::vertices that share a primitive and a
// texture. Runs follow each other without gaps and are drawn in the order they were queued, so
// later shapes land on top when nothing tests depth.
struct DrawCall {
    GLenum primitive;
    GLuint texture;
    GLint first;
    GLsizei count;
};

// Positions arrive with the pushed transform already applied by rlVertex3f, so mvp holds just the
// modelview and the projection. The attribute names must match those linkProgram binds.
constexpr const char* defaultVertexShader = R"(#version 330
in vec3 vertexPosition;
in vec2 vertexTexCoord;
in vec4 vertexColor;
uniform mat4 mvp;
out vec2 fragTexCoord;
out vec4 fragColor;
void main()
{
    fragTexCoord = vertexTexCoord;
    fragColor = vertexColor;
    gl_Position = mvp * vec4(vertexPosition, 1.0);
}
)";

// What the default and the glyph fragment stages share: their inputs and output.
constexpr const char* textureFragmentInterface = R"(#version 330
in vec2 fragTexCoord;
in vec4 fragColor;
uniform sampler2D texture0;
uniform vec4 colDiffuse;
out vec4 finalColor;
)";

// A product of three factors, each neutral when it is white: untextured shapes sample the white
// texture, and the batch sets colDiffuse to white and tints through the vertex colour.
constexpr const char* defaultFragmentMain = R"(void main()
{
    finalColor = texture(texture0, fragTexCoord) * colDiffuse * fragColor;
}
)";

// Glyph atlases drawn smaller than they were rasterised: one bilinear tap at the
// pixel centre can fall between strokes thinner than the pixel's footprint (a T's
// top bar), so taps spread over the footprint gather their coverage too. Taking
// the larger of that and the centre tap leaves strokes that already showed as they
// were; at or above the atlas size the centre tap alone is used.
constexpr const char* glyphFragmentMain = R"(void main()
{
    vec4 texel = texture(texture0, fragTexCoord);
    vec2 size = vec2(textureSize(texture0, 0));
    vec2 uv = fragTexCoord * size;
    vec2 dx = dFdx(uv);
    vec2 dy = dFdy(uv);
    vec2 footprint = vec2(length(vec2(dx.x, dy.x)), length(vec2(dx.y, dy.y)));
    if (footprint.x > 1.0 || footprint.y > 1.0) {
        ivec2 taps = ivec2(clamp(ceil(footprint), vec2(1.0), vec2(6.0)));
        float sum = 0.0;
        for (int j = 0; j < taps.y; ++j) {
            for (int i = 0; i < taps.x; ++i) {
                vec2 at = uv + ((vec2(i, j) + 0.5) / vec2(taps) - 0.5) * footprint;
                sum += textureLod(texture0, at / size, 0.0).a;
            }
        }
        texel.a = max(texel.a, sum / float(taps.x * taps.y));
    }
    finalColor = texel * colDiffuse * fragColor;
}
)";

// A texture a shader samples beside texture0, bound on unit 1 + its slot index
// for the next batch draw with that program.
struct BatchSampler {
    GLuint program = 0;  // 0 = free slot
    GLint location = -1;
    GLuint texture = 0;
};
constexpr int batchSamplerSlots = 4;  // units 1..4; units from 10 up stay the caller's

// The off-screen image that stands for the screen. msaaFbo is 0 when there is no multisampling,
// and drawing then goes straight into fbo; otherwise the samples must be resolved into fbo before
// it is read or presented.
struct FrameTarget {
    GLuint fbo = 0;       // single-sample frame, read back and presented
    GLuint color = 0;     // texture
    GLuint depth = 0;     // renderbuffer
    GLuint msaaFbo = 0;   // drawn into when multisampling
    GLuint msaaColor = 0;
    GLuint msaaDepth = 0;
    int width = 0;
    int height = 0;
};

// The state of the whole layer, for one GL context. glCoreInit and glCoreShutdown reset it by
// assigning a fresh Core, so the defaults written here are the starting state and must agree with
// the GL state glCoreInit sets.
struct Core {
    // Set near the end of glCoreInit, once the objects exist. Until then vertices are dropped and
    // a flush draws nothing.
    bool ready = false;
    // What was granted rather than what was asked for, kept so that a resized frame is made the
    // same way.
    bool msaa = false;
    // The screen frame's depth is a float buffer that 3D passes on it fill reversed
    // (near 1, far 0, clip depth 0..1): precise from centimetres to the far plane
    // without shaders writing their own depth, which would shade hidden fragments.
    bool reversedDepth = false;
    bool reversedPass = false;  // between BeginMode3D and EndMode3D on the screen
    // Used at a flush in place of projection while reversedPass holds. projection itself is left
    // alone, so rlGetMatrixProjection still returns the usual -1..1 matrix.
    Matrix reversedProjection = MatrixIdentity();
    FrameTarget frame;
    // Depth test and writes as rlBeginBackground found them.
    bool backgroundDepthTest = false;
    bool backgroundDepthMask = true;

    GLuint vao = 0;
    GLuint vbo = 0;
    std::vector<BatchVertex> vertices;
    std::vector<DrawCall> calls;
    int mode = RL_TRIANGLES;
    BatchVertex pending[4]{};  // quad corners waiting for the fourth
    int pendingCount = 0;
    float u = 0.0f, v = 0.0f;
    unsigned char r = 255, g = 255, b = 255, a = 255;
    GLuint texture = 0;

    GLuint whiteTexture = 0;
    GLuint defaultVs = 0;
    GLuint defaultFs = 0;
    GLuint defaultProgram = 0;
    int defaultLocs[maxShaderLocations]{};
    GLuint glyphFs = 0;
    GLuint glyphProgram = 0;  // the default vertex stage with glyphFragmentMain
    int glyphLocs[maxShaderLocations]{};
    GLuint program = 0;
    // Points at defaultLocs, glyphLocs or the array given to rlSetShader. It is not owned: a
    // caller's array must stay alive while its program is the current one.
    int* locs = nullptr;
    BatchSampler samplers[batchSamplerSlots];

    int matrixMode = RL_MODELVIEW;
    Matrix modelview = MatrixIdentity();
    Matrix projection = MatrixIdentity();
    // Applied to vertices on the CPU as they are recorded, not at the flush, so shapes under
    // different pushed transforms can share one batch.
    Matrix transform = MatrixIdentity();
    bool transformRequired = false;
    // One stack serves both matrix modes, so a pop must happen in the same mode as the push it
    // answers.
    std::vector<Matrix> stack;

    double cullNear = 0.05;
    double cullFar = 4000.0;
    int blendMode = BLEND_ALPHA;

    GLuint targetFbo = 0;  // 0 = the screen frame
    int targetWidth = 0;
    int targetHeight = 0;
};

// Built on first use, so it does not depend on the order in which other files' statics are
// constructed.
Core& core()
{
    static Core c;
    return c;
}

// The matrix the next matrix call changes. Modes other than RL_PROJECTION count as modelview,
// which means the pushed transform after a push and the base modelview before one.
Matrix* currentMatrix()
{
    Core& c = core();
    if (c.matrixMode == RL_PROJECTION) {
        return &c.projection;
    }
    return c.transformRequired ? &c.transform : &c.modelview;
}

// Returns 0 when compilation fails, after logging the reason and deleting the shader. The define
// depends on reversedDepth at the moment of the call, so that flag must be settled before a stage
// is compiled.
GLuint compileStage(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    // Shaders learn the depth convention from KORVALE_REVERSED_DEPTH.
    const std::string code = korvale::detail::withLinesAfterVersion(
        source, core().reversedDepth ? "#define KORVALE_REVERSED_DEPTH\n" : "");
    const char* text = code.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        TraceLog(LOG_WARNING, "SHADER: [ID %u] Failed to compile shader code: %s", shader, log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Gives the attributes the same locations in each program, so one vertex layout fits them all.
// Returns 0 when linking fails; the two stages stay the caller's to delete.
GLuint linkProgram(GLuint vs, GLuint fs)
{
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Locations take effect at the next link, so these calls must come before glLinkProgram. Names
    // the shader does not declare are harmless.
    glBindAttribLocation(program, RL_DEFAULT_SHADER_ATTRIB_LOCATION_POSITION, "vertexPosition");
    glBindAttribLocation(program, RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD, "vertexTexCoord");
    glBindAttribLocation(program, RL_DEFAULT_SHADER_ATTRIB_LOCATION_NORMAL, "vertexNormal");
    glBindAttribLocation(program, RL_DEFAULT_SHADER_ATTRIB_LOCATION_COLOR, "vertexColor");
    glBindAttribLocation(program, RL_DEFAULT_SHADER_ATTRIB_LOCATION_TANGENT, "vertexTangent");
    glBindAttribLocation(program, RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD2, "vertexTexCoord2");
    glLinkProgram(program);
    // A stage still attached would outlive its glDeleteShader call until the program goes.
    // Detaching also leaves the shared default stages free for further programs.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetProgramInfoLog(program, sizeof(log) - 1, nullptr, log);
        TraceLog(LOG_WARNING, "SHADER: [ID %u] Failed to link shader program: %s", program, log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Chooses the storage and the channel layout of the pixels handed over. Formats not listed fall to
// RGBA8, so loadTexture turns unsupported ones away first.
void setPixelFormat(int format, GLint& internal, GLenum& layout)
{
    switch (format) {
    case PIXELFORMAT_UNCOMPRESSED_GRAYSCALE:
        internal = GL_R8;
        layout = GL_RED;
        break;
    case PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA:
        internal = GL_RG8;
        layout = GL_RG;
        break;
    case PIXELFORMAT_UNCOMPRESSED_R8G8B8:
        internal = GL_RGB8;
        layout = GL_RGB;
        break;
    case PIXELFORMAT_UNCOMPRESSED_R32:
        internal = GL_R32F;
        layout = GL_RED;
        break;
    default:
        internal = GL_RGBA8;
        layout = GL_RGBA;
        break;
    }
}

// Reversed depth gains its precision from floating point, hence the 32-bit float. Both formats
// carry stencil, as the combined depth-stencil attachment in createFrame requires.
GLenum depthFormat()
{
    return core().reversedDepth ? GL_DEPTH32F_STENCIL8 : GL_DEPTH24_STENCIL8;
}

// Clip depth and depth test for what is bound: reversed whenever the screen frame is
// drawn into, 2D included; texture targets keep the usual -1..1 and LEQUAL.
void applyDepthConvention()
{
    Core& c = core();
    if (!c.reversedDepth) {
        return;
    }
    // Reads targetFbo, so a change of target must be stored before this function runs.
    const bool reversed = korvale::detail::screenDepthReversed();
    glClipControl(GL_LOWER_LEFT, reversed ? GL_ZERO_TO_ONE : GL_NEGATIVE_ONE_TO_ONE);
    // Both tests let equal depth pass, so of two surfaces at the same depth the one drawn later
    // shows.
    glDepthFunc(reversed ? GL_GEQUAL : GL_LEQUAL);
}

// Also works on a half-built frame, because GL ignores the name 0 on deletion. The reset leaves a
// size of 0 x 0 and no stale names.
void deleteFrame(FrameTarget& f)
{
    glDeleteFramebuffers(1, &f.fbo);
    glDeleteTextures(1, &f.color);
    glDeleteRenderbuffers(1, &f.depth);
    if (f.msaaFbo != 0) {
        glDeleteFramebuffers(1, &f.msaaFbo);
        glDeleteRenderbuffers(1, &f.msaaColor);
        glDeleteRenderbuffers(1, &f.msaaDepth);
    }
    f = FrameTarget{};
}

// Returns false when the single-sample frame is incomplete, leaving its names in f for
// deleteFrame. Failure of the multisampled part alone still counts as success. One of the
// framebuffers made here stays bound, so the caller must bind its target again.
bool createFrame(FrameTarget& f, int width, int height, bool msaa)
{
    f.width = width;
    f.height = height;
    glGenTextures(1, &f.color);
    glBindTexture(GL_TEXTURE_2D, f.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &f.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, f.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, depthFormat(), width, height);
    glGenFramebuffers(1, &f.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, f.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, f.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, f.depth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Colour and depth both take 4 samples, since a framebuffer is complete only when its
    // attachments agree on the count.
    if (ok && msaa) {
        glGenRenderbuffers(1, &f.msaaColor);
        glBindRenderbuffer(GL_RENDERBUFFER, f.msaaColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, width, height);
        glGenRenderbuffers(1, &f.msaaDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, f.msaaDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, depthFormat(), width, height);
        glGenFramebuffers(1, &f.msaaFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, f.msaaFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, f.msaaColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, f.msaaDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Fall back to drawing straight into the single-sample frame.
            TraceLog(LOG_WARNING, "FBO: Multisample frame can not be created, drawing without it");
            glDeleteFramebuffers(1, &f.msaaFbo);
            glDeleteRenderbuffers(1, &f.msaaColor);
            glDeleteRenderbuffers(1, &f.msaaDepth);
            // A zero msaaFbo is what sends frameDrawFbo to the plain frame and makes resolveFrame
            // return early.
            f.msaaFbo = f.msaaColor = f.msaaDepth = 0;
        }
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return ok;
}

GLuint frameDrawFbo()
{
    const FrameTarget& f = core().frame;
    return f.msaaFbo != 0 ? f.msaaFbo : f.fbo;
}

// Averages the samples of each pixel into the single-sample frame, colour only. It changes the
// read and draw bindings, so callers finish with rebindTarget. The two rectangles have the same
// size because a multisampled source can not be scaled.
void resolveFrame()
{
    const FrameTarget& f = core().frame;
    if (f.msaaFbo == 0) {
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, f.msaaFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, f.fbo);
    glBlitFramebuffer(0, 0, f.width, f.height, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Puts back the current target for both reading and drawing, after code that bound framebuffers
// for its own use.
void rebindTarget()
{
    Core& c = core();
    glBindFramebuffer(GL_FRAMEBUFFER, c.targetFbo != 0 ? c.targetFbo : frameDrawFbo());
}

// Adds to the last draw call when primitive and texture match, else opens a new one at the current
// end of the vertices. Six triangle vertices with texture 5, then three with texture 7, give the
// ranges (0, 6) and (6, 3). Quads have become triangles by now, so they merge with triangles.
void pushVertex(const BatchVertex& vertex)
{
    Core& c = core();
    const GLenum primitive = c.mode == RL_LINES ? GL_LINES : GL_TRIANGLES;
    if (c.calls.empty() || c.calls.back().primitive != primitive || c.calls.back().texture != c.texture) {
        c.calls.push_back({primitive, c.texture, static_cast<GLint>(c.vertices.size()), 0});
    }
    c.vertices.push_back(vertex);
    c.calls.back().count += 1;
}

}  // namespace

namespace korvale::detail {

// Remembers a texture for one sampler of a program until that program's next flush that has
// vertices, which binds it and frees the slot. A later call for the same program and location
// replaces the texture; a fifth distinct pair while four are held is logged and ignored.
void setBatchSampler(unsigned int program, int location, unsigned int texture)
{
    Core& c = core();
    if (location < 0 || program == 0) {
        return;
    }
    BatchSampler* slot = nullptr;
    for (BatchSampler& s : c.samplers) {
        if (s.program == program && s.location == location) {
            slot = &s;
            break;
        }
    }
    if (slot == nullptr) {
        for (BatchSampler& s : c.samplers) {
            if (s.program == 0) {
                slot = &s;
                break;
            }
        }
    }
    if (slot == nullptr) {
        TraceLog(LOG_WARNING, "SHADER: [ID %u] Too many textures for one draw, texture %u ignored", program, texture);
        return;
    }
    // Vertices already queued must be drawn with the textures set before this one. That flush may
    // free the program's slots, this one included, so the slot is filled after it and not before.
    if (program == c.program) {
        rlDrawRenderBatchActive();
    }
    slot->program = program;
    slot->location = location;
    slot->texture = texture;
}

// The queue is always drawn with the current program, so for any other program there is nothing
// waiting and the batch is left to grow.
void flushBatchFor(unsigned int program)
{
    if (core().program == program) {
        rlDrawRenderBatchActive();
    }
}

// locs must have room for maxShaderLocations ints. Entries with no matching name in the program
// stay -1, which the flush tests for before it sets a uniform.
void fillShaderLocations(unsigned int program, int* locs)
{
    for (int i = 0; i < maxShaderLocations; ++i) {
        locs[i] = -1;
    }
    locs[SHADER_LOC_VERTEX_POSITION] = glGetAttribLocation(program, "vertexPosition");
    locs[SHADER_LOC_VERTEX_TEXCOORD01] = glGetAttribLocation(program, "vertexTexCoord");
    locs[SHADER_LOC_VERTEX_TEXCOORD02] = glGetAttribLocation(program, "vertexTexCoord2");
    locs[SHADER_LOC_VERTEX_NORMAL] = glGetAttribLocation(program, "vertexNormal");
    locs[SHADER_LOC_VERTEX_TANGENT] = glGetAttribLocation(program, "vertexTangent");
    locs[SHADER_LOC_VERTEX_COLOR] = glGetAttribLocation(program, "vertexColor");
    locs[SHADER_LOC_MATRIX_MVP] = glGetUniformLocation(program, "mvp");
    locs[SHADER_LOC_MATRIX_VIEW] = glGetUniformLocation(program, "matView");
    locs[SHADER_LOC_MATRIX_PROJECTION] = glGetUniformLocation(program, "matProjection");
    locs[SHADER_LOC_MATRIX_MODEL] = glGetUniformLocation(program, "matModel");
    locs[SHADER_LOC_MATRIX_NORMAL] = glGetUniformLocation(program, "matNormal");
    locs[SHADER_LOC_VECTOR_VIEW] = glGetUniformLocation(program, "viewPos");
    locs[SHADER_LOC_COLOR_DIFFUSE] = glGetUniformLocation(program, "colDiffuse");
    locs[SHADER_LOC_COLOR_SPECULAR] = glGetUniformLocation(program, "colSpecular");
    locs[SHADER_LOC_COLOR_AMBIENT] = glGetUniformLocation(program, "colAmbient");
    locs[SHADER_LOC_MAP_DIFFUSE] = glGetUniformLocation(program, "texture0");
}

// The single answer that clip control, depth test, projection and clear depth all follow. They
// must agree, or nearer fragments would lose to farther ones.
bool screenDepthReversed()
{
    const Core& c = core();
    return c.reversedDepth && c.targetFbo == 0;
}

// Inserts whole lines below the #version line, or at the very start when there is none. lines must
// end with its own newline: "#version 330\nvoid main..." with "#define A\n" becomes "#version
// 330\n#define A\nvoid main...".
std::string withLinesAfterVersion(const std::string& code, const std::string& lines)
{
    // #version must stay the first line.
    std::size_t at = 0;
    // Searching backwards from position 0 can match at the start only, so this is a prefix test.
    if (code.rfind("#version", 0) == 0) {
        const std::size_t end = code.find('\n');
        at = end == std::string::npos ? code.size() : end + 1;
    }
    std::string out = code.substr(0, at);
    // Code that is nothing but a #version line without a newline gets one, otherwise the inserted
    // text would run on in that line.
    if (at == code.size() && !out.empty() && out.back() != '\n') {
        out += '\n';
    }
    return out + lines + code.substr(at);
}

// Needs a current context. Judges by the renderer name, and a missing name counts as hardware.
bool softwareRasterizer()
{
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr) {
        return false;
    }
    const std::string name(renderer);
    return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
           name.find("Software Rasterizer") != std::string::npos;
}

// Needs a current GL context. Returns false at the first part that can not be made, with ready
// still false. The order matters: reversedDepth is settled before the shaders compile, since it
// changes their source, and before the frame is made, since it picks the depth format.
bool glCoreInit(int width, int height, bool msaa)
{
    Core& c = core();
    c = Core{};
    // A software rasterizer spends nearly half of a frame on four samples a pixel, so
    // there the request is not taken unless the player asks for it in the environment.
    const char* keep = std::getenv("KORVALE_SOFTWARE_MSAA");
    // The variable must be exactly 1; other values count as not set. On hardware the request is
    // taken as it is.
    c.msaa = msaa && (!softwareRasterizer() || (keep != nullptr && std::string(keep) == "1"));
    if (msaa && !c.msaa) {
        TraceLog(LOG_INFO, "FBO: Software rasterizer, drawing without 4x multisampling "
                           "(KORVALE_SOFTWARE_MSAA=1 keeps it)");
    }
    // glClipControl is core from OpenGL 4.5 and an extension before that. Without it clip depth
    // can not run 0..1, so the usual convention stays.
    c.reversedDepth = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");

    const unsigned char white[4] = {255, 255, 255, 255};
    c.whiteTexture = loadTexture(white, 1, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, 1);
    // Vertices recorded before the first rlSetTexture call then multiply by white and keep their
    // own colour.
    c.texture = c.whiteTexture;

    c.defaultVs = compileStage(GL_VERTEX_SHADER, defaultVertexShader);
    c.defaultFs =
        compileStage(GL_FRAGMENT_SHADER, (std::string(textureFragmentInterface) + defaultFragmentMain).c_str());
    if (c.defaultVs == 0 || c.defaultFs == 0) {
        return false;
    }
    c.defaultProgram = linkProgram(c.defaultVs, c.defaultFs);
    if (c.defaultProgram == 0) {
        return false;
    }
    fillShaderLocations(c.defaultProgram, c.defaultLocs);
    c.glyphFs = compileStage(GL_FRAGMENT_SHADER, (std::string(textureFragmentInterface) + glyphFragmentMain).c_str());
    if (c.glyphFs == 0) {
        return false;
    }
    c.glyphProgram = linkProgram(c.defaultVs, c.glyphFs);
    if (c.glyphProgram == 0) {
        return false;
    }
    fillShaderLocations(c.glyphProgram, c.glyphLocs);
    c.program = c.defaultProgram;
    c.locs = c.defaultLocs;

    // The vertex array remembers which buffer each pointer was set with, so the flush needs the
    // array alone to draw and binds the buffer just to fill it.
    glGenVertexArrays(1, &c.vao);
    glGenBuffers(1, &c.vbo);
    glBindVertexArray(c.vao);
    glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
    glEnableVertexAttribArray(RL_DEFAULT_SHADER_ATTRIB_LOCATION_POSITION);
    glVertexAttribPointer(RL_DEFAULT_SHADER_ATTRIB_LOCATION_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                          reinterpret_cast<void*>(offsetof(BatchVertex, x)));
    glEnableVertexAttribArray(RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD);
    glVertexAttribPointer(RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD, 2, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                          reinterpret_cast<void*>(offsetof(BatchVertex, u)));
    glEnableVertexAttribArray(RL_DEFAULT_SHADER_ATTRIB_LOCATION_COLOR);
    // GL_TRUE maps the bytes 0..255 to 0..1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(RL_DEFAULT_SHADER_ATTRIB_LOCATION_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BatchVertex),
                          reinterpret_cast<void*>(offsetof(BatchVertex, r)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    bool made = createFrame(c.frame, width, height, c.msaa);
    if (!made && c.reversedDepth) {
        // Without a float depth buffer the world shader keeps writing its own depth
        // (only shaders compiled from here on look at the define).
        TraceLog(LOG_WARNING, "FBO: Float depth buffer can not be created, using 24-bit depth");
        // Clears away the names of the failed attempt before the second try overwrites them.
        deleteFrame(c.frame);
        c.reversedDepth = false;
        made = createFrame(c.frame, width, height, c.msaa);
    }
    if (!made) {
        TraceLog(LOG_WARNING, "FBO: Framebuffer object can not be created");
        return false;
    }

    // Must match the BLEND_ALPHA that Core starts with: rlSetBlendMode does nothing when asked for
    // the mode it believes is set.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glClearDepth(1.0);
    // Rows are tightly packed. With the default alignment of 4, a grayscale image 3 pixels wide
    // would be read as 4 bytes a row and come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    c.ready = true;
    // Binds the frame, sets the viewport and the pixel projection, and replaces the depth test
    // above with GL_GEQUAL when depth is reversed.
    beginScreenTarget();
    return true;
}

// Must run while the context is still current. A second call, or one after a failed start, returns
// at once because ready is false.
void glCoreShutdown()
{
    Core& c = core();
    if (!c.ready) {
        return;
    }
    forgetAllShaderVariants();  // their programs go with the context
    deleteFrame(c.frame);
    glDeleteBuffers(1, &c.vbo);
    glDeleteVertexArrays(1, &c.vao);
    glDeleteProgram(c.defaultProgram);
    glDeleteShader(c.defaultVs);
    glDeleteShader(c.defaultFs);
    glDeleteProgram(c.glyphProgram);
    glDeleteShader(c.glyphFs);
    glDeleteTextures(1, &c.whiteTexture);
    c = Core{};
    forgetDefaultFontTexture();
}

// Takes the projection that already gives near 1 and far 0. What was queued before is flushed
// first, so that it keeps the projection it was recorded under.
void beginReversedDepthPass(const Matrix& projection)
{
    Core& c = core();
    rlDrawRenderBatchActive();
    c.reversedPass = true;
    c.reversedProjection = projection;
}

// The flush comes before the flag is cleared because it asks drawProjection, which reads the flag.
// Without a matching begin this does nothing.
void endReversedDepthPass()
{
    Core& c = core();
    if (!c.reversedPass) {
        return;
    }
    rlDrawRenderBatchActive();
    c.reversedPass = false;
}

// The projection a draw must use, in the clip depth now in force: the stored one on texture
// targets, the pass's own one during a reversed pass, and a converted copy for other drawing on
// the screen.
Matrix drawProjection()
{
    const Core& c = core();
    if (!screenDepthReversed()) {
        return c.projection;
    }
    if (c.reversedPass) {
        return c.reversedProjection;
    }
    // Any other projection drawn on the screen: clip depth (w - z) / 2 turns the usual
    // -1..1 into 1..0, so what was nearer still wins.
    Matrix m = c.projection;
    // The third row of the matrix gives clip z and the fourth gives w, so each z entry becomes
    // half of (w entry - z entry). With w = 1, a near z of -1 becomes 1, 0 becomes 0.5 and a far z
    // of 1 becomes 0.
    m.m2 = 0.5f * (m.m3 - m.m2);
    m.m6 = 0.5f * (m.m7 - m.m6);
    m.m10 = 0.5f * (m.m11 - m.m10);
    m.m14 = 0.5f * (m.m15 - m.m14);
    return m;
}

bool glCoreReady()
{
    return core().ready;
}

// Ignores sizes of zero or less and a size that has not changed. The old picture is not copied, so
// the new frame's contents are undefined until something is drawn.
void resizeScreenTarget(int width, int height)
{
    Core& c = core();
    if (!c.ready || width <= 0 || height <= 0 || (width == c.frame.width && height == c.frame.height)) {
        return;
    }
    // Queued vertices may be meant for the old frame, so they are drawn before it is deleted.
    rlDrawRenderBatchActive();
    deleteFrame(c.frame);
    if (!createFrame(c.frame, width, height, c.msaa)) {
        TraceLog(LOG_WARNING, "FBO: Framebuffer object can not be created");
    }
    // On the screen the viewport and projection depend on the size, so the target is begun afresh,
    // which also resets the matrices. Inside a texture target those must survive, and only the
    // binding that createFrame changed is put back.
    if (c.targetFbo == 0) {
        beginScreenTarget();
    } else {
        rebindTarget();
    }
}

int screenTargetWidth()
{
    return core().frame.width;
}

int screenTargetHeight()
{
    return core().frame.height;
}

// Switches drawing to a framebuffer, or to the screen frame when fbo is 0, whose own size then
// replaces the arguments. It starts from clean matrices and an empty stack, so transforms and
// projections set earlier do not carry over.
void beginTarget(unsigned int fbo, int width, int height)
{
    Core& c = core();
    // Must come before targetFbo changes, since the queued vertices belong to the old target and
    // its depth convention.
    rlDrawRenderBatchActive();
    c.targetFbo = fbo;
    c.targetWidth = fbo != 0 ? width : c.frame.width;
    c.targetHeight = fbo != 0 ? height : c.frame.height;
    rebindTarget();
    applyDepthConvention();
    glViewport(0, 0, c.targetWidth, c.targetHeight);
    // One unit is one pixel, with the origin at the top left and y going down.
    c.projection = MatrixOrtho(0.0, c.targetWidth, c.targetHeight, 0.0, 0.0, 1.0);
    c.modelview = MatrixIdentity();
    c.transform = MatrixIdentity();
    c.transformRequired = false;
    c.stack.clear();
    c.matrixMode = RL_MODELVIEW;
}

void beginScreenTarget()
{
    beginTarget(0, 0, 0);
}

bool insideTextureTarget()
{
    return core().targetFbo != 0;
}

// Copies the finished frame to the window's own framebuffer, stretched when the sizes differ, then
// returns to the target that was bound.
void presentScreenTarget(int windowWidth, int windowHeight)
{
    Core& c = core();
    rlDrawRenderBatchActive();
    resolveFrame();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, c.frame.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // At equal size each pixel is copied as it is; a stretched picture is smoothed.
    const bool same = windowWidth == c.frame.width && windowHeight == c.frame.height;
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // The scissor rectangle clips blits as well, and would cut this copy to the window.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, c.frame.width, c.frame.height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
    rebindTarget();
}

// Returns tightly packed RGBA bytes and sets width and height. glReadPixels starts with the bottom
// row, so an image stored from the top down needs its rows flipped.
std::vector<std::uint8_t> readScreenTarget(int& width, int& height)
{
    Core& c = core();
    rlDrawRenderBatchActive();
    resolveFrame();
    width = c.frame.width;
    height = c.frame.height;
    // The cast comes first so that the product is computed in size_t and can not overflow an int.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, c.frame.fbo);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    rebindTarget();
    return pixels;
}

// Returns 0 for formats that can not be loaded from bytes. The float format is among them, and
// loadTexture checks for it separately.
int bytesPerPixel(int format)
{
    switch (format) {
    case PIXELFORMAT_UNCOMPRESSED_GRAYSCALE:
        return 1;
    case PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA:
        return 2;
    case PIXELFORMAT_UNCOMPRESSED_R8G8B8:
        return 3;
    case PIXELFORMAT_UNCOMPRESSED_R8G8B8A8:
        return 4;
    default:
        return 0;
    }
}

// Returns 0 for an unsupported format, a size that is not positive, or pixels given with the float
// format. Null data with a byte format reserves storage whose contents are undefined.
unsigned int loadTexture(const void* data, int width, int height, int format, int mipmaps)
{
    // A float texture is only ever drawn into, so it takes no pixels.
    const bool floats = format == PIXELFORMAT_UNCOMPRESSED_R32;
    if ((floats ? data != nullptr : bytesPerPixel(format) == 0) || width <= 0 || height <= 0) {
        TraceLog(LOG_WARNING, "TEXTURE: Failed to load texture");
        return 0;
    }
    GLint internal = GL_RGBA8;
    GLenum layout = GL_RGBA;
    setPixelFormat(format, internal, layout);
    GLuint id = 0;
    glGenTextures(1, &id);
    // The binding is put back at the end, so loading a texture between draws does not change what
    // the caller has bound.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, layout, floats ? GL_FLOAT : GL_UNSIGNED_BYTE, data);
    if (format == PIXELFORMAT_UNCOMPRESSED_GRAYSCALE) {
        // A single channel would sample as red. Reading it for all three colours with alpha 1
        // makes it gray, so 0.5 gives (0.5, 0.5, 0.5, 1).
        const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else if (format == PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA) {
        // The second stored channel, which GL calls green, is the alpha.
        const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_GREEN};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The count acts as a switch: any value above 1 has GL build the whole chain from level 0.
    if (mipmaps > 1) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        // Declares level 0 to be the whole chain, so the texture stays complete even if a mipmap
        // filter is chosen for it later.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return id;
}

// Draw calls in the queue may still name this texture, so they go out before it is deleted. The
// white texture is refused because untextured drawing depends on it.
void unloadTexture(unsigned int id)
{
    if (id != 0 && id != core().whiteTexture) {
        rlDrawRenderBatchActive();
        glDeleteTextures(1, &id);
    }
}

}  // namespace korvale::detail

void rlMatrixMode(int mode)
{
    core().matrixMode = mode;
}

// The first push in modelview mode leaves the base modelview alone and starts a separate transform
// at identity. That transform moves vertices as they are recorded, so pushing, moving and popping
// around each shape does not break the batch.
void rlPushMatrix()
{
    Core& c = core();
    if (c.matrixMode == RL_MODELVIEW && !c.transformRequired) {
        c.transformRequired = true;
        c.transform = MatrixIdentity();
        c.stack.push_back(c.transform);
        return;
    }
    c.stack.push_back(*currentMatrix());
}

// A pop with nothing on the stack is ignored. When the last entry goes in modelview mode, matrix
// calls act on the base modelview again.
void rlPopMatrix()
{
    Core& c = core();
    if (c.stack.empty()) {
        return;
    }
    *currentMatrix() = c.stack.back();
    c.stack.pop_back();
    if (c.stack.empty() && c.matrixMode == RL_MODELVIEW) {
        c.transformRequired = false;
        c.transform = MatrixIdentity();
    }
}

void rlLoadIdentity()
{
    // Vertices already carry the pushed transform, so changing that needs no flush. The projection
    // and the base modelview are read at the flush and do need one.
    if (core().matrixMode == RL_PROJECTION || !core().transformRequired) {
        rlDrawRenderBatchActive();
    }
    *currentMatrix() = MatrixIdentity();
}

namespace {

// The new matrix goes on the left, so it acts on points before the earlier ones. After
// rlTranslatef(10, 0, 0) and rlScalef(2, 2, 2), a point at x = 1 is first scaled to 2 and then
// moved to 12.
void multiplyCurrent(const Matrix& m)
{
    // The projection and the base modelview are applied at flush time.
    if (core().matrixMode == RL_PROJECTION || !core().transformRequired) {
        rlDrawRenderBatchActive();
    }
    Matrix* current = currentMatrix();
    *current = MatrixMultiply(m, *current);
}

}  // namespace

void rlTranslatef(float x, float y, float z)
{
    multiplyCurrent(MatrixTranslate(x, y, z));
}

// Takes degrees, while MatrixRotate takes radians.
void rlRotatef(float angle, float x, float y, float z)
{
    multiplyCurrent(MatrixRotate({x, y, z}, angle * DEG2RAD));
}

void rlScalef(float x, float y, float z)
{
    multiplyCurrent(MatrixScale(x, y, z));
}

// Reads 16 floats column by column, as OpenGL lays them out, so a translation sits in f[12], f[13]
// and f[14].
void rlMultMatrixf(const float* f)
{
    Matrix m;
    m.m0 = f[0]; m.m1 = f[1]; m.m2 = f[2]; m.m3 = f[3];
    m.m4 = f[4]; m.m5 = f[5]; m.m6 = f[6]; m.m7 = f[7];
    m.m8 = f[8]; m.m9 = f[9]; m.m10 = f[10]; m.m11 = f[11];
    m.m12 = f[12]; m.m13 = f[13]; m.m14 = f[14]; m.m15 = f[15];
    multiplyCurrent(m);
}

// Multiplies the current matrix rather than replacing it, so a plain projection needs
// rlLoadIdentity first. rlFrustum works the same way.
void rlOrtho(double left, double right, double bottom, double top, double znear, double zfar)
{
    multiplyCurrent(MatrixOrtho(left, right, bottom, top, znear, zfar));
}

void rlFrustum(double left, double right, double bottom, double top, double znear, double zfar)
{
    multiplyCurrent(MatrixFrustum(left, right, bottom, top, znear, zfar));
}

// Holds until the next beginTarget, which sets the viewport to the whole target. The size reported
// by rlGetFramebufferWidth and rlGetFramebufferHeight does not change.
void rlViewport(int x, int y, int width, int height)
{
    rlDrawRenderBatchActive();
    glViewport(x, y, width, height);
}

Matrix rlGetMatrixModelview()
{
    return core().modelview;
}

Matrix rlGetMatrixProjection()
{
    return core().projection;
}

Matrix rlGetMatrixTransform()
{
    return core().transform;
}

void rlSetMatrixModelview(Matrix view)
{
    rlDrawRenderBatchActive();
    core().modelview = view;
}

void rlSetMatrixProjection(Matrix proj)
{
    rlDrawRenderBatchActive();
    core().projection = proj;
}

// Just stores the distances for the two getters. The current projection is not rebuilt, so no
// flush is needed.
void rlSetClipPlanes(double nearPlane, double farPlane)
{
    core().cullNear = nearPlane;
    core().cullFar = farPlane;
}

double rlGetCullDistanceNear()
{
    return core().cullNear;
}

double rlGetCullDistanceFar()
{
    return core().cullFar;
}

// Starts a shape without flushing: a change of primitive merely opens a new draw call. Corners
// left over from an unfinished quad are dropped.
void rlBegin(int mode)
{
    Core& c = core();
    c.mode = mode;
    c.pendingCount = 0;
}

// Draws nothing. The vertices stay queued until a state change or an explicit flush.
void rlEnd()
{
    core().pendingCount = 0;
}

// Records a vertex with the texture coordinates and colour last set, which persist from one vertex
// to the next.
void rlVertex3f(float x, float y, float z)
{
    Core& c = core();
    if (!c.ready) {
        return;
    }
    Vector3 p{x, y, z};
    if (c.transformRequired) {
        p = Vector3Transform(p, c.transform);
    }
    const BatchVertex vertex{p.x, p.y, p.z, c.u, c.v, c.r, c.g, c.b, c.a};
    if (c.mode != RL_QUADS) {
        pushVertex(vertex);
        return;
    }
    c.pending[c.pendingCount++] = vertex;
    if (c.pendingCount == 4) {
        // Corners 0 1 2 3 become the triangles 0 1 2 and 0 2 3. Both keep the quad's winding, so
        // culling treats the two halves alike.
        pushVertex(c.pending[0]);
        pushVertex(c.pending[1]);
        pushVertex(c.pending[2]);
        pushVertex(c.pending[0]);
        pushVertex(c.pending[2]);
        pushVertex(c.pending[3]);
        c.pendingCount = 0;
    }
}

void rlVertex2f(float x, float y)
{
    rlVertex3f(x, y, 0.0f);
}

void rlVertex2i(int x, int y)
{
    rlVertex3f(static_cast<float>(x), static_cast<float>(y), 0.0f);
}

void rlTexCoord2f(float x, float y)
{
    core().u = x;
    core().v = y;
}

void rlNormal3f(float, float, float)
{
    // The batch carries no normals; the default program does not light.
}

void rlColor4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    Core& c = core();
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
}

namespace {

// Clamps, then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, which the cast
// cuts to 255.
unsigned char unitToByte(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<unsigned char>(clamped * 255.0f + 0.5f);
}

}  // namespace

void rlColor3f(float x, float y, float z)
{
    rlColor4ub(unitToByte(x), unitToByte(y), unitToByte(z), 255);
}

void rlColor4f(float x, float y, float z, float w)
{
    rlColor4ub(unitToByte(x), unitToByte(y), unitToByte(z), unitToByte(w));
}

// Takes effect from the next vertex without a flush, as pushVertex opens a new draw call when the
// texture differs. Id 0 selects white, which leaves vertex colours as they are.
void rlSetTexture(unsigned int id)
{
    Core& c = core();
    c.texture = id != 0 ? id : c.whiteTexture;
}

// Draws what is queued with the current program, matrices and GL state, then empties the queue.
// Any code that changes one of these must call it first. Corners of a quad still waiting for their
// fourth are kept.
void rlDrawRenderBatchActive()
{
    Core& c = core();
    // With nothing to draw it returns before touching GL, and textures given to setBatchSampler
    // stay waiting for the next real draw.
    if (!c.ready || c.vertices.empty()) {
        c.calls.clear();
        return;
    }
    glUseProgram(c.program);
    float mvp[16];
    // The left matrix is applied first, so points go through the view and then the projection.
    MatrixToFloatV(MatrixMultiply(c.modelview, korvale::detail::drawProjection()), mvp);
    if (c.locs[SHADER_LOC_MATRIX_MVP] >= 0) {
        glUniformMatrix4fv(c.locs[SHADER_LOC_MATRIX_MVP], 1, GL_FALSE, mvp);
    }
    // Tint is in the vertex colours. The uniform belongs to the program and may still hold a
    // material's colour from a mesh draw, so it is set to white each time.
    if (c.locs[SHADER_LOC_COLOR_DIFFUSE] >= 0) {
        glUniform4f(c.locs[SHADER_LOC_COLOR_DIFFUSE], 1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (c.locs[SHADER_LOC_MAP_DIFFUSE] >= 0) {
        glUniform1i(c.locs[SHADER_LOC_MAP_DIFFUSE], 0);
    }
    bool samplers = false;
    for (int i = 0; i < batchSamplerSlots; ++i) {
        const BatchSampler& s = c.samplers[i];
        if (s.program == c.program) {
            // Slot 0 goes to unit 1, slot 3 to unit 4; unit 0 is left for the draw call's own
            // texture.
            glUniform1i(s.location, i + 1);
            glActiveTexture(GL_TEXTURE1 + static_cast<GLenum>(i));
            glBindTexture(GL_TEXTURE_2D, s.texture);
            samplers = true;
        }
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(c.vao);
    glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
    // Giving the buffer new storage at each flush lets the driver keep the old contents for draws
    // still running instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.vertices.size() * sizeof(BatchVertex)), c.vertices.data(),
                 GL_STREAM_DRAW);
    for (const DrawCall& call : c.calls) {
        glBindTexture(GL_TEXTURE_2D, call.texture);
        glDrawArrays(call.primitive, call.first, call.count);
        // Lines are counted as a draw with no triangles.
        korvale::detail::countDraw(call.primitive == GL_TRIANGLES ? call.count / 3 : 0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // Unbinds the extra textures and frees their slots, so a texture has to be given again for the
    // next batch.
    if (samplers) {
        for (int i = 0; i < batchSamplerSlots; ++i) {
            if (c.samplers[i].program == c.program) {
                glActiveTexture(GL_TEXTURE1 + static_cast<GLenum>(i));
                glBindTexture(GL_TEXTURE_2D, 0);
                c.samplers[i] = BatchSampler{};
            }
        }
        glActiveTexture(GL_TEXTURE0);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Clearing a vector keeps its memory, so later batches of the same size need no allocation.
    c.vertices.clear();
    c.calls.clear();
}

// Like the other state switches below, it flushes first, so that shapes already queued are drawn
// under the state they were recorded with.
void rlEnableDepthTest()
{
    rlDrawRenderBatchActive();
    glEnable(GL_DEPTH_TEST);
}

void rlDisableDepthTest()
{
    rlDrawRenderBatchActive();
    glDisable(GL_DEPTH_TEST);
}

void rlEnableDepthMask()
{
    rlDrawRenderBatchActive();
    glDepthMask(GL_TRUE);
}

void rlDisableDepthMask()
{
    rlDrawRenderBatchActive();
    glDepthMask(GL_FALSE);
}

void rlEnableBackfaceCulling()
{
    rlDrawRenderBatchActive();
    glEnable(GL_CULL_FACE);
}

void rlDisableBackfaceCulling()
{
    rlDrawRenderBatchActive();
    glDisable(GL_CULL_FACE);
}

void rlEnableColorBlend()
{
    rlDrawRenderBatchActive();
    glEnable(GL_BLEND);
}

void rlDisableColorBlend()
{
    rlDrawRenderBatchActive();
    glDisable(GL_BLEND);
}

bool rlBackgroundAvailable() { return korvale::detail::screenDepthReversed(); }

// Sets up drawing that fills only the pixels nothing has covered since the depth clear, so a
// background can come after the scene and skip hidden pixels. Returns false and changes nothing
// without reversed depth on the screen. After a true result, rlEndBackground must follow.
bool rlBeginBackground()
{
    if (!rlBackgroundAvailable()) {
        return false;
    }
    rlDrawRenderBatchActive();
    Core& c = core();
    c.backgroundDepthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    c.backgroundDepthMask = mask == GL_TRUE;
    // Every fragment at the clear depth (0, reversed), passing only where the buffer
    // still holds it.
    glEnable(GL_DEPTH_TEST);
    // The depth range 0..0 puts every fragment at exactly 0, so GL_EQUAL is reliable here. Depth
    // writes are off, leaving the buffer as the scene made it.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_EQUAL);
    glDepthRange(0.0, 0.0);
    return true;
}

void rlEndBackground()
{
    // The background's own vertices may still be queued and need the special depth state, so they
    // are drawn before it is undone.
    rlDrawRenderBatchActive();
    const Core& c = core();
    glDepthRange(0.0, 1.0);
    glDepthMask(c.backgroundDepthMask ? GL_TRUE : GL_FALSE);
    // Replaces GL_EQUAL with the usual depth test for the current target.
    applyDepthConvention();
    // The begin call turned the test on, so there is something to undo only when it was off
    // before.
    if (!c.backgroundDepthTest) {
        glDisable(GL_DEPTH_TEST);
    }
}

void rlEnableWireMode()
{
    rlDrawRenderBatchActive();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
}

void rlDisableWireMode()
{
    rlDrawRenderBatchActive();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void rlEnableScissorTest()
{
    rlDrawRenderBatchActive();
    glEnable(GL_SCISSOR_TEST);
}

void rlDisableScissorTest()
{
    rlDrawRenderBatchActive();
    glDisable(GL_SCISSOR_TEST);
}

// Passed to GL as it is, so y counts from the bottom of the target, unlike the y-down pixel
// projection.
void rlScissor(int x, int y, int width, int height)
{
    rlDrawRenderBatchActive();
    glScissor(x, y, width, height);
}

// Asking for the mode already set costs nothing and keeps the batch whole. That relies on
// blendMode mirroring GL, so blend functions set elsewhere would go unnoticed here.
void rlSetBlendMode(int mode)
{
    Core& c = core();
    if (c.blendMode == mode) {
        return;
    }
    rlDrawRenderBatchActive();
    c.blendMode = mode;
    // Subtraction changes the equation, so it is set back to addition before each mode picks its
    // factors.
    glBlendEquation(GL_FUNC_ADD);
    switch (mode) {
    case BLEND_ADDITIVE:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    case BLEND_MULTIPLIED:
        // The source is multiplied by what is already there; with a source alpha of 1 the result
        // is exactly that product.
        glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BLEND_ADD_COLORS:
        glBlendFunc(GL_ONE, GL_ONE);
        break;
    case BLEND_SUBTRACT_COLORS:
        glBlendFunc(GL_ONE, GL_ONE);
        glBlendEquation(GL_FUNC_SUBTRACT);
        break;
    case BLEND_ALPHA_PREMULTIPLY:
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    default:
        // Unknown modes fall back to alpha blending and are recorded as such, so the stored mode
        // tells what GL really uses.
        c.blendMode = BLEND_ALPHA;
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
}

void rlActiveTextureSlot(int slot)
{
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot));
}

// Binds directly on the active unit, for drawing outside the batch. Batched shapes take their
// texture from rlSetTexture instead.
void rlEnableTexture(unsigned int id)
{
    glBindTexture(GL_TEXTURE_2D, id);
}

void rlDisableTexture()
{
    glBindTexture(GL_TEXTURE_2D, 0);
}

unsigned int rlGetTextureIdDefault()
{
    return core().whiteTexture;
}

void rlClearColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void rlClearScreenBuffers()
{
    // Shapes queued earlier must be wiped by the clear, not drawn on top of it.
    rlDrawRenderBatchActive();
    // A masked depth buffer would otherwise keep the previous frame's depth.
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glDepthMask(GL_TRUE);
    // The clear value is the far end of the range, so that anything drawn afterwards passes the
    // depth test.
    glClearDepth(korvale::detail::screenDepthReversed() ? 0.0 : 1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(depthMask);
}

unsigned int rlGetShaderIdDefault()
{
    return core().defaultProgram;
}

int* rlGetShaderLocsDefault()
{
    return core().defaultLocs;
}

// A null stage is replaced by the default one, and with both null the default program itself is
// returned. Gives 0 when compiling or linking fails, or before the layer is ready.
unsigned int rlLoadShaderCode(const char* vsCode, const char* fsCode)
{
    Core& c = core();
    if (!c.ready) {
        return 0;
    }
    if (vsCode == nullptr && fsCode == nullptr) {
        return c.defaultProgram;
    }
    const GLuint vs = vsCode != nullptr ? compileStage(GL_VERTEX_SHADER, vsCode) : c.defaultVs;
    const GLuint fs = fsCode != nullptr ? compileStage(GL_FRAGMENT_SHADER, fsCode) : c.defaultFs;
    GLuint program = 0;
    if (vs != 0 && fs != 0) {
        program = linkProgram(vs, fs);
    }
    // The linked program no longer needs its stages. The default ones are spared because later
    // programs reuse them.
    if (vs != 0 && vs != c.defaultVs) {
        glDeleteShader(vs);
    }
    if (fs != 0 && fs != c.defaultFs) {
        glDeleteShader(fs);
    }
    return program;
}

// Ignores 0 and the default program, which other code falls back on.
void rlUnloadShaderProgram(unsigned int id)
{
    Core& c = core();
    if (id == 0 || id == c.defaultProgram) {
        return;
    }
    // Going through rlSetShader draws the queued vertices with this program while it still exists,
    // then selects the default.
    if (c.program == id) {
        rlSetShader(0, nullptr);
    }
    // GL may give the same id to a later program, which must not inherit these textures.
    for (BatchSampler& s : c.samplers) {
        if (s.program == id) {
            s = BatchSampler{};
        }
    }
    glDeleteProgram(id);
}

int rlGetLocationUniform(unsigned int shaderId, const char* uniformName)
{
    return glGetUniformLocation(shaderId, uniformName);
}

int rlGetLocationAttrib(unsigned int shaderId, const char* attribName)
{
    return glGetAttribLocation(shaderId, attribName);
}

// Id 0 or null locs selects the default program. Setting the program already in use changes
// nothing, the locs pointer included, and does not break the batch.
void rlSetShader(unsigned int id, int* locs)
{
    Core& c = core();
    const GLuint program = (id != 0 && locs != nullptr) ? id : c.defaultProgram;
    if (program == c.program) {
        return;
    }
    rlDrawRenderBatchActive();
    c.program = program;
    c.locs = program == c.defaultProgram ? c.defaultLocs : locs;
}

namespace korvale::detail {

// Swaps in the glyph program, but only over the default one: under a caller's own shader it
// returns false and text is drawn with that shader. Shapes queued earlier are flushed with the
// default program first.
bool beginGlyphSampling()
{
    Core& c = core();
    if (!c.ready || c.program != c.defaultProgram || c.glyphProgram == 0) {
        return false;
    }
    rlDrawRenderBatchActive();
    c.program = c.glyphProgram;
    c.locs = c.glyphLocs;
    return true;
}

// Does nothing when the glyph program is no longer current, so a shader set in between stays in
// place.
void endGlyphSampling()
{
    Core& c = core();
    if (c.program == c.glyphProgram && c.glyphProgram != 0) {
        rlDrawRenderBatchActive();
        c.program = c.defaultProgram;
        c.locs = c.defaultLocs;
    }
}

}  // namespace korvale::detail

// The size of the current target, which is the texture's size while drawing into one and the
// screen frame's otherwise.
int rlGetFramebufferWidth()
{
    return core().targetWidth;
}

int rlGetFramebufferHeight()
{
    return core().targetHeight;
}
