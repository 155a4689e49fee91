#pragma once
// Value types and constants of the drawing layer. Names, field order and numeric
// values are fixed: callers keep them in saves of their own, upload matrices as
// they are and compare key codes with the window library's.

struct Vector2 {
    float x, y;
};

struct Vector3 {
    float x, y, z;
};

struct Vector4 {
    float x, y, z, w;
};
using Quaternion = Vector4;

// Column vectors; element (row r, column c) is m[c*4 + r] in memory order
// m0..m15, so the translation sits in m12, m13, m14. Fields are declared row by row.
struct Matrix {
    float m0, m4, m8, m12;
    float m1, m5, m9, m13;
    float m2, m6, m10, m14;
    float m3, m7, m11, m15;
};

struct Color {
    unsigned char r, g, b, a;
};

struct Rectangle {
    float x, y, width, height;
};

// Pixels in `data` (allocated with MemAlloc), rows top to bottom.
struct Image {
    void* data;
    int width;
    int height;
    int mipmaps;
    int format;  // PIXELFORMAT_*
};

// A GPU texture; id 0 = none.
struct Texture {
    unsigned int id;
    int width;
    int height;
    int mipmaps;
    int format;
};
using Texture2D = Texture;

// Framebuffer with a colour texture and a depth buffer; id 0 = not created.
struct RenderTexture {
    unsigned int id;
    Texture texture;
    Texture depth;  // depth renderbuffer; only its id is meaningful
};
using RenderTexture2D = RenderTexture;

struct NPatchInfo {
    Rectangle source;
    int left, top, right, bottom;  // border widths in source pixels
    int layout;                    // NPATCH_*
};

struct GlyphInfo {
    int value;    // code point
    int offsetX;  // pixels from the pen to the glyph's left edge, at baseSize
    int offsetY;  // pixels from the line top to the glyph's top edge, at baseSize
    int advanceX; // pen advance at baseSize; 0 = use the atlas rectangle's width
    Image image;
};

struct Font {
    int baseSize;  // pixel height the glyphs were rasterised at
    int glyphCount;
    int glyphPadding;
    Texture2D texture;
    Rectangle* recs;  // glyphCount atlas rectangles
    GlyphInfo* glyphs;
};

struct Shader {
    unsigned int id;
    int* locs;  // SHADER_LOC_* slots; -1 = absent
};

struct Ray {
    Vector3 position;
    Vector3 direction;
};

struct RayCollision {
    bool hit;
    float distance;
    Vector3 point;
    Vector3 normal;
};

struct BoundingBox {
    Vector3 min;
    Vector3 max;
};

// CPU arrays (MemAlloc'd) stay with the mesh after upload; GPU ids are 0 until uploaded.
struct Mesh {
    int vertexCount;
    int triangleCount;
    float* vertices;       // 3 per vertex
    float* texcoords;      // 2 per vertex
    float* texcoords2;     // 2 per vertex
    float* normals;        // 3 per vertex
    float* tangents;       // 4 per vertex
    unsigned char* colors; // 4 per vertex
    unsigned short* indices;
    unsigned int vaoId;
    unsigned int* vboId;
};

// Buffers of an uploaded mesh, by index: 0 positions, 1 texcoords, 2 normals,
// 3 colours, 4 tangents, 5 texcoords2, 6 indices.
constexpr int maxMeshVertexBuffers = 7;

struct MaterialMap {
    Texture2D texture;
    Color color;
    float value;
};

// maps holds maxMaterialMaps entries (MATERIAL_MAP_*).
struct Material {
    Shader shader;
    MaterialMap* maps;
    float params[4];
};
constexpr int maxMaterialMaps = 12;

// An all-zero Model has no meshes and draws nothing. meshMaterial[i] is the
// material of meshes[i].
struct Model {
    Matrix transform;
    int meshCount;
    int materialCount;
    Mesh* meshes;
    Material* materials;
    int* meshMaterial;
};

// fovy: perspective field of view in degrees, or the view height in world
// units when orthographic.
struct Camera3D {
    Vector3 position;
    Vector3 target;
    Vector3 up;
    float fovy;
    int projection;  // CameraProjection
};
using Camera = Camera3D;

struct AutomationEvent {
    unsigned int frame;
    unsigned int type;  // AutomationEventType
    int params[4];
};

enum ConfigFlags {
    FLAG_FULLSCREEN_MODE = 0x00000002,
    FLAG_WINDOW_RESIZABLE = 0x00000004,
    FLAG_WINDOW_UNDECORATED = 0x00000008,
    FLAG_WINDOW_TRANSPARENT = 0x00000010,
    FLAG_MSAA_4X_HINT = 0x00000020,
    FLAG_VSYNC_HINT = 0x00000040,
    FLAG_WINDOW_HIDDEN = 0x00000080,
    FLAG_WINDOW_ALWAYS_RUN = 0x00000100,
    FLAG_WINDOW_MINIMIZED = 0x00000200,
    FLAG_WINDOW_MAXIMIZED = 0x00000400,
    FLAG_WINDOW_UNFOCUSED = 0x00000800,
    FLAG_WINDOW_TOPMOST = 0x00001000,
    FLAG_WINDOW_HIGHDPI = 0x00002000,
    FLAG_WINDOW_MOUSE_PASSTHROUGH = 0x00004000,
    FLAG_BORDERLESS_WINDOWED_MODE = 0x00008000,
    FLAG_INTERLACED_HINT = 0x00010000,
};

enum TraceLogLevel {
    LOG_ALL = 0,
    LOG_TRACE,
    LOG_DEBUG,
    LOG_INFO,
    LOG_WARNING,
    LOG_ERROR,
    LOG_FATAL,
    LOG_NONE,
};

// Key codes are the window library's.
enum KeyboardKey {
    KEY_NULL = 0,
    KEY_APOSTROPHE = 39,
    KEY_COMMA = 44,
    KEY_MINUS = 45,
    KEY_PERIOD = 46,
    KEY_SLASH = 47,
    KEY_ZERO = 48,
    KEY_ONE = 49,
    KEY_TWO = 50,
    KEY_THREE = 51,
    KEY_FOUR = 52,
    KEY_FIVE = 53,
    KEY_SIX = 54,
    KEY_SEVEN = 55,
    KEY_EIGHT = 56,
    KEY_NINE = 57,
    KEY_SEMICOLON = 59,
    KEY_EQUAL = 61,
    KEY_A = 65,
    KEY_B = 66,
    KEY_C = 67,
    KEY_D = 68,
    KEY_E = 69,
    KEY_F = 70,
    KEY_G = 71,
    KEY_H = 72,
    KEY_I = 73,
    KEY_J = 74,
    KEY_K = 75,
    KEY_L = 76,
    KEY_M = 77,
    KEY_N = 78,
    KEY_O = 79,
    KEY_P = 80,
    KEY_Q = 81,
    KEY_R = 82,
    KEY_S = 83,
    KEY_T = 84,
    KEY_U = 85,
    KEY_V = 86,
    KEY_W = 87,
    KEY_X = 88,
    KEY_Y = 89,
    KEY_Z = 90,
    KEY_LEFT_BRACKET = 91,
    KEY_BACKSLASH = 92,
    KEY_RIGHT_BRACKET = 93,
    KEY_GRAVE = 96,
    KEY_SPACE = 32,
    KEY_ESCAPE = 256,
    KEY_ENTER = 257,
    KEY_TAB = 258,
    KEY_BACKSPACE = 259,
    KEY_INSERT = 260,
    KEY_DELETE = 261,
    KEY_RIGHT = 262,
    KEY_LEFT = 263,
    KEY_DOWN = 264,
    KEY_UP = 265,
    KEY_PAGE_UP = 266,
    KEY_PAGE_DOWN = 267,
    KEY_HOME = 268,
    KEY_END = 269,
    KEY_CAPS_LOCK = 280,
    KEY_SCROLL_LOCK = 281,
    KEY_NUM_LOCK = 282,
    KEY_PRINT_SCREEN = 283,
    KEY_PAUSE = 284,
    KEY_F1 = 290,
    KEY_F2 = 291,
    KEY_F3 = 292,
    KEY_F4 = 293,
    KEY_F5 = 294,
    KEY_F6 = 295,
    KEY_F7 = 296,
    KEY_F8 = 297,
    KEY_F9 = 298,
    KEY_F10 = 299,
    KEY_F11 = 300,
    KEY_F12 = 301,
    KEY_LEFT_SHIFT = 340,
    KEY_LEFT_CONTROL = 341,
    KEY_LEFT_ALT = 342,
    KEY_LEFT_SUPER = 343,
    KEY_RIGHT_SHIFT = 344,
    KEY_RIGHT_CONTROL = 345,
    KEY_RIGHT_ALT = 346,
    KEY_RIGHT_SUPER = 347,
    KEY_KB_MENU = 348,
    KEY_KP_0 = 320,
    KEY_KP_1 = 321,
    KEY_KP_2 = 322,
    KEY_KP_3 = 323,
    KEY_KP_4 = 324,
    KEY_KP_5 = 325,
    KEY_KP_6 = 326,
    KEY_KP_7 = 327,
    KEY_KP_8 = 328,
    KEY_KP_9 = 329,
    KEY_KP_DECIMAL = 330,
    KEY_KP_DIVIDE = 331,
    KEY_KP_MULTIPLY = 332,
    KEY_KP_SUBTRACT = 333,
    KEY_KP_ADD = 334,
    KEY_KP_ENTER = 335,
    KEY_KP_EQUAL = 336,
};

enum MouseButton {
    MOUSE_BUTTON_LEFT = 0,
    MOUSE_BUTTON_RIGHT = 1,
    MOUSE_BUTTON_MIDDLE = 2,
    MOUSE_BUTTON_SIDE = 3,
    MOUSE_BUTTON_EXTRA = 4,
    MOUSE_BUTTON_FORWARD = 5,
    MOUSE_BUTTON_BACK = 6,
};

enum MouseCursor {
    MOUSE_CURSOR_DEFAULT = 0,
    MOUSE_CURSOR_ARROW = 1,
    MOUSE_CURSOR_IBEAM = 2,
    MOUSE_CURSOR_CROSSHAIR = 3,
    MOUSE_CURSOR_POINTING_HAND = 4,
    MOUSE_CURSOR_RESIZE_EW = 5,
    MOUSE_CURSOR_RESIZE_NS = 6,
    MOUSE_CURSOR_RESIZE_NWSE = 7,
    MOUSE_CURSOR_RESIZE_NESW = 8,
    MOUSE_CURSOR_RESIZE_ALL = 9,
    MOUSE_CURSOR_NOT_ALLOWED = 10,
};

enum GamepadButton {
    GAMEPAD_BUTTON_UNKNOWN = 0,
    GAMEPAD_BUTTON_LEFT_FACE_UP,
    GAMEPAD_BUTTON_LEFT_FACE_RIGHT,
    GAMEPAD_BUTTON_LEFT_FACE_DOWN,
    GAMEPAD_BUTTON_LEFT_FACE_LEFT,
    GAMEPAD_BUTTON_RIGHT_FACE_UP,     // Y
    GAMEPAD_BUTTON_RIGHT_FACE_RIGHT,  // B
    GAMEPAD_BUTTON_RIGHT_FACE_DOWN,   // A
    GAMEPAD_BUTTON_RIGHT_FACE_LEFT,   // X
    GAMEPAD_BUTTON_LEFT_TRIGGER_1,
    GAMEPAD_BUTTON_LEFT_TRIGGER_2,
    GAMEPAD_BUTTON_RIGHT_TRIGGER_1,
    GAMEPAD_BUTTON_RIGHT_TRIGGER_2,
    GAMEPAD_BUTTON_MIDDLE_LEFT,
    GAMEPAD_BUTTON_MIDDLE,
    GAMEPAD_BUTTON_MIDDLE_RIGHT,
    GAMEPAD_BUTTON_LEFT_THUMB,
    GAMEPAD_BUTTON_RIGHT_THUMB,
};

enum GamepadAxis {
    GAMEPAD_AXIS_LEFT_X = 0,
    GAMEPAD_AXIS_LEFT_Y = 1,
    GAMEPAD_AXIS_RIGHT_X = 2,
    GAMEPAD_AXIS_RIGHT_Y = 3,
    GAMEPAD_AXIS_LEFT_TRIGGER = 4,
    GAMEPAD_AXIS_RIGHT_TRIGGER = 5,
};

enum PixelFormat {
    PIXELFORMAT_UNCOMPRESSED_GRAYSCALE = 1,
    PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA = 2,
    PIXELFORMAT_UNCOMPRESSED_R8G8B8 = 4,
    PIXELFORMAT_UNCOMPRESSED_R8G8B8A8 = 7,
    PIXELFORMAT_UNCOMPRESSED_R32 = 8,  // one 32-bit float channel: render targets only, no Image holds it
};

enum TextureFilter {
    TEXTURE_FILTER_POINT = 0,
    TEXTURE_FILTER_BILINEAR = 1,
    TEXTURE_FILTER_TRILINEAR = 2,
};

enum TextureWrap {
    TEXTURE_WRAP_REPEAT = 0,
    TEXTURE_WRAP_CLAMP = 1,
    TEXTURE_WRAP_MIRROR_REPEAT = 2,
    TEXTURE_WRAP_MIRROR_CLAMP = 3,
};

enum BlendMode {
    BLEND_ALPHA = 0,
    BLEND_ADDITIVE = 1,
    BLEND_MULTIPLIED = 2,
    BLEND_ADD_COLORS = 3,
    BLEND_SUBTRACT_COLORS = 4,
    BLEND_ALPHA_PREMULTIPLY = 5,
};

enum NPatchLayout {
    NPATCH_NINE_PATCH = 0,
    NPATCH_THREE_PATCH_VERTICAL = 1,
    NPATCH_THREE_PATCH_HORIZONTAL = 2,
};

// Slots of Shader::locs.
enum ShaderLocationIndex {
    SHADER_LOC_VERTEX_POSITION = 0,
    SHADER_LOC_VERTEX_TEXCOORD01 = 1,
    SHADER_LOC_VERTEX_TEXCOORD02 = 2,
    SHADER_LOC_VERTEX_NORMAL = 3,
    SHADER_LOC_VERTEX_TANGENT = 4,
    SHADER_LOC_VERTEX_COLOR = 5,
    SHADER_LOC_MATRIX_MVP = 6,
    SHADER_LOC_MATRIX_VIEW = 7,
    SHADER_LOC_MATRIX_PROJECTION = 8,
    SHADER_LOC_MATRIX_MODEL = 9,
    SHADER_LOC_MATRIX_NORMAL = 10,
    SHADER_LOC_VECTOR_VIEW = 11,
    SHADER_LOC_COLOR_DIFFUSE = 12,
    SHADER_LOC_COLOR_SPECULAR = 13,
    SHADER_LOC_COLOR_AMBIENT = 14,
    SHADER_LOC_MAP_DIFFUSE = 15,
};
constexpr int maxShaderLocations = 32;

enum ShaderUniformDataType {
    SHADER_UNIFORM_FLOAT = 0,
    SHADER_UNIFORM_VEC2,
    SHADER_UNIFORM_VEC3,
    SHADER_UNIFORM_VEC4,
    SHADER_UNIFORM_INT,
    SHADER_UNIFORM_IVEC2,
    SHADER_UNIFORM_IVEC3,
    SHADER_UNIFORM_IVEC4,
    SHADER_UNIFORM_UINT,
    SHADER_UNIFORM_UIVEC2,
    SHADER_UNIFORM_UIVEC3,
    SHADER_UNIFORM_UIVEC4,
    SHADER_UNIFORM_SAMPLER2D,
};

enum MaterialMapIndex {
    MATERIAL_MAP_ALBEDO = 0,
    MATERIAL_MAP_METALNESS,
    MATERIAL_MAP_NORMAL,
    MATERIAL_MAP_ROUGHNESS,
    MATERIAL_MAP_OCCLUSION,
    MATERIAL_MAP_EMISSION,
    MATERIAL_MAP_HEIGHT,
    MATERIAL_MAP_CUBEMAP,
    MATERIAL_MAP_IRRADIANCE,
    MATERIAL_MAP_PREFILTER,
    MATERIAL_MAP_BRDF,
};
#define MATERIAL_MAP_DIFFUSE MATERIAL_MAP_ALBEDO

enum CameraProjection {
    CAMERA_PERSPECTIVE = 0,
    CAMERA_ORTHOGRAPHIC = 1,
};

enum AutomationEventType {
    EVENT_NONE = 0,
    INPUT_KEY_UP,
    INPUT_KEY_DOWN,
    INPUT_KEY_PRESSED,
    INPUT_KEY_RELEASED,
    INPUT_MOUSE_BUTTON_UP,
    INPUT_MOUSE_BUTTON_DOWN,
    INPUT_MOUSE_POSITION,
    INPUT_MOUSE_WHEEL_MOTION,
    INPUT_CHAR_TYPED,  // params[0]: the Unicode code point, queued for GetCharPressed
    INPUT_GAMEPAD_CONNECT,     // params[0]: the pad 0..3, connected with nothing held
    INPUT_GAMEPAD_DISCONNECT,  // params[0]: the pad
    INPUT_GAMEPAD_BUTTON_UP,   // params[0]: the pad, params[1]: the button
    INPUT_GAMEPAD_BUTTON_DOWN,
    INPUT_GAMEPAD_AXIS_MOTION,  // params[0]: the pad, params[1]: the axis, params[2]: value x 32768
};

#define LIGHTGRAY Color{200, 200, 200, 255}
#define GRAY Color{130, 130, 130, 255}
#define DARKGRAY Color{80, 80, 80, 255}
#define YELLOW Color{253, 249, 0, 255}
#define GOLD Color{255, 203, 0, 255}
#define ORANGE Color{255, 161, 0, 255}
#define PINK Color{255, 109, 194, 255}
#define RED Color{230, 41, 55, 255}
#define MAROON Color{190, 33, 55, 255}
#define GREEN Color{0, 228, 48, 255}
#define LIME Color{0, 158, 47, 255}
#define DARKGREEN Color{0, 117, 44, 255}
#define SKYBLUE Color{102, 191, 255, 255}
#define BLUE Color{0, 121, 241, 255}
#define DARKBLUE Color{0, 82, 172, 255}
#define PURPLE Color{200, 122, 255, 255}
#define VIOLET Color{135, 60, 190, 255}
#define DARKPURPLE Color{112, 31, 126, 255}
#define BEIGE Color{211, 176, 131, 255}
#define BROWN Color{127, 106, 79, 255}
#define DARKBROWN Color{76, 63, 47, 255}
#define WHITE Color{255, 255, 255, 255}
#define BLACK Color{0, 0, 0, 255}
#define BLANK Color{0, 0, 0, 0}
#define MAGENTA Color{255, 0, 255, 255}
#define RAYWHITE Color{245, 245, 245, 255}

#ifndef PI
#define PI 3.14159265358979323846f
#endif
#ifndef DEG2RAD
#define DEG2RAD (PI / 180.0f)
#endif
#ifndef RAD2DEG
#define RAD2DEG (180.0f / PI)
#endif
