/*
 * Keeps, for a shader loaded with a list of features, extra programs built from the same sources
 * with some of those features defined. A variant is identified by a bit mask and is compiled the
 * first time a draw resolves to it. The setters in shader.cpp record each value here at the
 * shader's own locations; resolving a variant translates those locations and writes whatever
 * changed since it was last used, then swaps in its program and slot table. All of this state sits
 * in one table keyed by the shader's program id, and a shader without an entry there passes
 * through unchanged.
 */
#include "gfx/shader_variants.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/gl_core.h"
#include "gfx/log.h"
#include "gfx/math.h"
#include "gfx/rlgl.h"
#include "gfx/shader.h"

namespace {

// One value as the caller set it, at the shader's own location.
struct KeptValue {
    int type = 0;  // SHADER_UNIFORM_*, or matrixValue
    int count = 1;
    // Owned copy of the data, so the caller's memory may go away before a variant needs it.
    std::vector<unsigned char> bytes;
    // Value of the set's counter when this was stored; a variant compares it with its synced to
    // see whether it has the value yet.
    std::uint64_t serial = 0;
};

// Negative marker of this file's own, kept in the same type field as the SHADER_UNIFORM_* values.
constexpr int matrixValue = -1;

struct Variant {
    GLuint program = 0;
    // Remembered so that a mask that did not build is not compiled again on each later draw.
    bool failed = false;
    std::unordered_map<int, int> locationOf;  // the shader's location -> the variant's
    // The caller's slots as they were when locs was worked out; a difference means locs has to be
    // mapped again.
    std::array<int, maxShaderLocations> shaderLocs{};
    std::array<int, maxShaderLocations> locs{};
    // The set's serial at the last update. 0 means nothing was written yet, and since the first
    // stored value gets serial 1, a new variant receives them all.
    std::uint64_t synced = 0;
};

// The record of one shader: the sources its variants are built from, the mask in use, the values
// set so far and the programs built so far.
struct VariantSet {
    std::string vs;
    bool defaultVertex = false;  // vs is unused: the drawing layer's own vertex stage
    std::string fs;
    std::vector<std::string> features;
    // Mask set by the caller; 0 asks for no feature, which leaves the shader itself in use unless
    // a place adds bits.
    unsigned int selected = 0;
    std::function<unsigned int(const ShaderDrawPlace&)> placeRule;
    std::map<int, KeptValue> values;
    std::uint64_t serial = 0;
    // Keyed by mask. Map nodes do not move when others are added, so the locs pointer handed out
    // for one variant survives the building of another.
    std::map<unsigned int, Variant> variants;
};

// Built on first use. Callers test it for emptiness first, which keeps draws and uniform writes
// cheap in programs that use no variants.
std::unordered_map<unsigned int, VariantSet>& variantSets()
{
    static std::unordered_map<unsigned int, VariantSet> sets;
    return sets;
}

// Bit n of mask switches on features[n]: with three features, mask 5 (binary 101) defines the
// first and the third. The limit of 32 keeps the shift within the width of the mask. The lines go
// in after the version line because GLSL requires #version to come before them.
std::string withDefines(const std::string& code, const std::vector<std::string>& features, unsigned int mask)
{
    std::string defines;
    for (std::size_t bit = 0; bit < features.size() && bit < 32; ++bit) {
        if ((mask >> bit) & 1U) {
            defines += "#define " + features[bit] + "\n";
        }
    }
    return korvale::detail::withLinesAfterVersion(code, defines);
}

// Every active uniform element of the shader, matched by name in the variant.
void mapLocations(GLuint shaderProgram, Variant& variant)
{
    GLint active = 0;
    glGetProgramiv(shaderProgram, GL_ACTIVE_UNIFORMS, &active);
    char name[256];
    for (GLint i = 0; i < active; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(shaderProgram, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        std::string stem(name, static_cast<std::size_t>(length));
        const std::size_t bracket = stem.find('[');
        const bool array = bracket != std::string::npos;
        if (array) {
            stem.resize(bracket);
        }
        // GL lists an array of plain values as one entry, such as lamp[0] with size 4, so lamp[0]
        // to lamp[3] are looked up one by one; each may sit at a different location in the
        // variant.
        for (GLint element = 0; element < (array ? size : 1); ++element) {
            const std::string elementName = array ? stem + "[" + std::to_string(element) + "]" : stem;
            const GLint from = glGetUniformLocation(shaderProgram, elementName.c_str());
            // Uniforms inside a uniform block are active but have no location, so they are left
            // out. A name the variant's compiler dropped is stored as -1 and skipped when values
            // are written.
            if (from >= 0) {
                variant.locationOf[from] = glGetUniformLocation(variant.program, elementName.c_str());
            }
        }
    }
}

// Attribute slots keep their locations (every program binds the standard names to
// fixed ones); uniform slots follow the variant's own locations.
void mapSlots(Variant& variant, const int* shaderLocs)
{
    std::memcpy(variant.shaderLocs.data(), shaderLocs, sizeof(int) * maxShaderLocations);
    for (int slot = 0; slot < maxShaderLocations; ++slot) {
        const int from = shaderLocs[slot];
        // A slot of -1 stays -1, so a name the shader lacks is lacking in the variant too.
        if (slot <= SHADER_LOC_VERTEX_COLOR || from < 0) {
            variant.locs[slot] = from;
            continue;
        }
        const auto found = variant.locationOf.find(from);
        variant.locs[slot] = found != variant.locationOf.end() ? found->second : -1;
    }
}

// Bytes of one item, at 4 per component: a vec3 takes 12, a matrix of 16 floats takes 64. The
// default covers the single-component types. keep sizes its copy with this and bringUpToDate steps
// through it, so a new type must be added here and in writeItem together.
int itemBytes(int type)
{
    switch (type) {
    case SHADER_UNIFORM_VEC2:
    case SHADER_UNIFORM_IVEC2:
    case SHADER_UNIFORM_UIVEC2:
        return 8;
    case SHADER_UNIFORM_VEC3:
    case SHADER_UNIFORM_IVEC3:
    case SHADER_UNIFORM_UIVEC3:
        return 12;
    case SHADER_UNIFORM_VEC4:
    case SHADER_UNIFORM_IVEC4:
    case SHADER_UNIFORM_UIVEC4:
        return 16;
    case matrixValue:
        return 64;
    default:
        return 4;
    }
}

// Writes a single item to the current program, so the variant's program must be in use. Array
// elements come here one at a time because their locations in the variant are looked up
// separately.
void writeItem(int location, int type, const void* data)
{
    const auto* f = static_cast<const GLfloat*>(data);
    const auto* i = static_cast<const GLint*>(data);
    const auto* u = static_cast<const GLuint*>(data);
    switch (type) {
    case SHADER_UNIFORM_FLOAT:
        glUniform1fv(location, 1, f);
        break;
    case SHADER_UNIFORM_VEC2:
        glUniform2fv(location, 1, f);
        break;
    case SHADER_UNIFORM_VEC3:
        glUniform3fv(location, 1, f);
        break;
    case SHADER_UNIFORM_VEC4:
        glUniform4fv(location, 1, f);
        break;
    case SHADER_UNIFORM_INT:
    case SHADER_UNIFORM_SAMPLER2D:
        glUniform1iv(location, 1, i);
        break;
    case SHADER_UNIFORM_IVEC2:
        glUniform2iv(location, 1, i);
        break;
    case SHADER_UNIFORM_IVEC3:
        glUniform3iv(location, 1, i);
        break;
    case SHADER_UNIFORM_IVEC4:
        glUniform4iv(location, 1, i);
        break;
    case SHADER_UNIFORM_UINT:
        glUniform1uiv(location, 1, u);
        break;
    case SHADER_UNIFORM_UIVEC2:
        glUniform2uiv(location, 1, u);
        break;
    case SHADER_UNIFORM_UIVEC3:
        glUniform3uiv(location, 1, u);
        break;
    case SHADER_UNIFORM_UIVEC4:
        glUniform4uiv(location, 1, u);
        break;
    case matrixValue:
        glUniformMatrix4fv(location, 1, GL_FALSE, f);
        break;
    default:
        break;
    }
}

// Writes every value set since the variant was last brought up to date; array
// values go element by element, each to the variant's own location.
void bringUpToDate(const VariantSet& set, Variant& variant)
{
    // Equal serials mean no value was set since the last update, which spares a program change and
    // the walk over the values.
    if (variant.synced == set.serial) {
        return;
    }
    glUseProgram(variant.program);
    for (const auto& [location, value] : set.values) {
        // With synced at 3 and the set at 5, a value stored as number 2 is skipped and one stored
        // as number 5 is written.
        if (value.serial <= variant.synced) {
            continue;
        }
        const int size = itemBytes(value.type);
        for (int element = 0; element < value.count; ++element) {
            // The shader's location of the element is translated; one that is unknown or absent
            // from the variant is passed over without ending the loop.
            const auto found = variant.locationOf.find(location + element);
            if (found != variant.locationOf.end() && found->second >= 0) {
                writeItem(found->second, value.type, value.bytes.data() + static_cast<std::size_t>(element) * size);
            }
        }
    }
    variant.synced = set.serial;
}

void keep(unsigned int program, int location, const void* value, int type, int count)
{
    auto found = variantSets().find(program);
    // Programs without a variant set are not recorded, so ordinary shaders cost one lookup here.
    if (found == variantSets().end() || location < 0 || value == nullptr || count <= 0) {
        return;
    }
    VariantSet& set = found->second;
    KeptValue& kept = set.values[location];
    kept.type = type;
    kept.count = count;
    const auto* bytes = static_cast<const unsigned char*>(value);
    // The size depends on type and count: a vec3 array of 4 items copies 48 bytes. A second write
    // to the same location replaces the first, whatever its size was.
    kept.bytes.assign(bytes, bytes + static_cast<std::size_t>(itemBytes(type)) * count);
    // Raising the set's counter together with the value is what makes every variant count as out
    // of date.
    kept.serial = ++set.serial;
}

}  // namespace

namespace korvale::detail {

void keepShaderValue(unsigned int program, int location, const void* value, int uniformType, int count)
{
    if (!variantSets().empty()) {
        keep(program, location, value, uniformType, count);
    }
}

void keepShaderMatrix(unsigned int program, int location, const float* values)
{
    if (!variantSets().empty()) {
        keep(program, location, values, matrixValue, 1);
    }
}

// Asks the shader's rule which feature bits the place of a draw adds. A shader with no set or no
// rule gives 0; the result is meant for resolveShaderVariant.
unsigned int placedVariantBits(unsigned int program, const ShaderDrawPlace& place)
{
    if (variantSets().empty()) {
        return 0;
    }
    const auto found = variantSets().find(program);
    if (found == variantSets().end() || !found->second.placeRule) {
        return 0;
    }
    return found->second.placeRule(place);
}

// program and locs are both input and output: they come in as the shader's own and are replaced
// only when a variant is ready. On every early return they keep the shader's values, so the caller
// can draw with them either way.
void resolveShaderVariant(unsigned int& program, const int*& locs, unsigned int placedBits)
{
    if (variantSets().empty()) {
        return;
    }
    const auto found = variantSets().find(program);
    if (found == variantSets().end()) {
        return;
    }
    VariantSet& set = found->second;
    // The two sources of bits add up: selected 1 with placed 4 resolves to variant 5.
    const unsigned int mask = set.selected | placedBits;
    if (mask == 0) {
        return;
    }
    // Must be tested before the next line, because operator[] creates the entry.
    const bool fresh = set.variants.count(mask) == 0;
    Variant& variant = set.variants[mask];
    if (fresh) {
        const std::string vs = withDefines(set.vs, set.features, mask);
        const std::string fs = withDefines(set.fs, set.features, mask);
        variant.program = rlLoadShaderCode(set.defaultVertex ? nullptr : vs.c_str(), fs.c_str());
        // The default program also counts as a failure, since drawing with it would lose the
        // custom shader, and it must not be deleted along with the variant.
        variant.failed = variant.program == 0 || variant.program == rlGetShaderIdDefault();
        if (variant.failed) {
            TraceLog(LOG_WARNING, "SHADER: [ID %u] Variant %u did not build; drawing with the shader itself", program,
                     mask);
        } else {
            mapLocations(program, variant);
        }
    }
    if (variant.failed) {
        return;
    }
    // Callers may reassign slots in shader.locs at any time, so the table is compared on each
    // resolve and mapped again only after a change.
    if (fresh || std::memcmp(variant.shaderLocs.data(), locs, sizeof(int) * maxShaderLocations) != 0) {
        mapSlots(variant, locs);
    }
    // Makes the variant's program current if there is something to write, so the program in use
    // may change here.
    bringUpToDate(set, variant);
    program = variant.program;
    // Points into the stored variant and stays valid until the shader's variants are forgotten.
    locs = variant.locs.data();
}

void forgetShaderVariants(unsigned int program)
{
    const auto found = variantSets().find(program);
    if (found == variantSets().end()) {
        return;
    }
    if (glCoreReady()) {
        for (auto& [mask, variant] : found->second.variants) {
            // A failed entry holds 0 or the default program, neither of which belongs to it.
            if (!variant.failed) {
                rlUnloadShaderProgram(variant.program);
            }
        }
    }
    variantSets().erase(found);
}

// Drops the records without any GL call, so it does not need a ready context; no program is
// deleted here.
void forgetAllShaderVariants() { variantSets().clear(); }

}  // namespace korvale::detail

Shader LoadShaderWithVariants(const char* vsFileName, const char* fsFileName,
                              const std::vector<std::string>& features)
{
    // Both stages are read once: the shader is built from the same texts its variants are.
    VariantSet set;
    set.defaultVertex = vsFileName == nullptr;
    // Without a fragment file, or when a file cannot be read, LoadShader takes over with its own
    // fallback and warnings. The result has no variant set, so selecting variants on it does
    // nothing.
    if (fsFileName == nullptr || (!set.defaultVertex && !korvale::detail::readTextFile(vsFileName, set.vs)) ||
        !korvale::detail::readTextFile(fsFileName, set.fs)) {
        return LoadShader(vsFileName, fsFileName);
    }
    const Shader shader = LoadShaderFromMemory(set.defaultVertex ? nullptr : set.vs.c_str(), set.fs.c_str());
    // The default program is shared by every fallback shader, so no set is recorded under its id.
    if (shader.id == 0 || shader.id == rlGetShaderIdDefault()) {
        return shader;
    }
    set.features = features;
    // Deletes the variants of any set still stored under this id before it is replaced.
    korvale::detail::forgetShaderVariants(shader.id);
    variantSets()[shader.id] = std::move(set);
    return shader;
}

// Only stores the mask; building and updating wait until a draw resolves the shader. Without a
// variant set the call has no effect.
void SelectShaderVariant(Shader shader, unsigned int mask)
{
    const auto found = variantSets().find(shader.id);
    if (found != variantSets().end()) {
        found->second.selected = mask;
    }
}

void BeginShaderModeVariant(Shader shader, unsigned int mask)
{
    unsigned int program = shader.id;
    const int* locs = shader.locs;
    const auto found = variantSets().find(shader.id);
    if (found != variantSets().end()) {
        const unsigned int meshSelection = found->second.selected;
        // resolveShaderVariant reads the mask from the set, so it is swapped in for this one call
        // and then put back, leaving the choice made with SelectShaderVariant as it was. The place
        // rule is not asked here.
        found->second.selected = mask;
        korvale::detail::resolveShaderVariant(program, locs);
        found->second.selected = meshSelection;
    }
    // The batch reads the slots and never writes them.
    rlSetShader(program, const_cast<int*>(locs));
}

// Replaces any earlier rule; an empty function removes it, and placedVariantBits then gives 0.
void SetShaderVariantPlaceRule(Shader shader, std::function<unsigned int(const ShaderDrawPlace&)> rule)
{
    const auto found = variantSets().find(shader.id);
    if (found != variantSets().end()) {
        found->second.placeRule = std::move(rule);
    }
}

unsigned int SelectedShaderVariant(Shader shader)
{
    const auto found = variantSets().find(shader.id);
    return found != variantSets().end() ? found->second.selected : 0;
}

// Counts the masks resolved so far, including those that failed to build, and not the shader
// itself.
int ShaderVariantCount(Shader shader)
{
    const auto found = variantSets().find(shader.id);
    return found != variantSets().end() ? static_cast<int>(found->second.variants.size()) : 0;
}
