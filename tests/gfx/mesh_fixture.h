#pragma once
// Small CPU meshes for the mesh, model and shader tests.

#include <string>

#include "gfx/gfx.h"

namespace korvale::gfxtest {

// Constant values for every vertex of a test quad.
struct QuadAttributes {
    Vector2 texcoord{0.0f, 0.0f};
    Vector3 normal{0.0f, 0.0f, 1.0f};
    Color color = WHITE;
    Vector4 tangent{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2 texcoord2{0.0f, 0.0f};
};

// Two triangles covering rec in 2D pixel coordinates, front-facing on screen
// (y down), with every array filled. Not uploaded; the caller owns it.
inline Mesh screenQuad(Rectangle rec, const QuadAttributes& a = {}, bool withTangents = true)
{
    const float x0 = rec.x;
    const float y0 = rec.y;
    const float x1 = rec.x + rec.width;
    const float y1 = rec.y + rec.height;
    const float corners[6][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
    Mesh mesh{};
    mesh.vertexCount = 6;
    mesh.triangleCount = 2;
    mesh.vertices = static_cast<float*>(MemAlloc(6 * 3 * sizeof(float)));
    mesh.texcoords = static_cast<float*>(MemAlloc(6 * 2 * sizeof(float)));
    mesh.normals = static_cast<float*>(MemAlloc(6 * 3 * sizeof(float)));
    mesh.colors = static_cast<unsigned char*>(MemAlloc(6 * 4));
    mesh.texcoords2 = static_cast<float*>(MemAlloc(6 * 2 * sizeof(float)));
    if (withTangents) {
        mesh.tangents = static_cast<float*>(MemAlloc(6 * 4 * sizeof(float)));
    }
    for (int i = 0; i < 6; ++i) {
        mesh.vertices[3 * i] = corners[i][0];
        mesh.vertices[3 * i + 1] = corners[i][1];
        mesh.vertices[3 * i + 2] = 0.0f;
        mesh.texcoords[2 * i] = a.texcoord.x;
        mesh.texcoords[2 * i + 1] = a.texcoord.y;
        mesh.normals[3 * i] = a.normal.x;
        mesh.normals[3 * i + 1] = a.normal.y;
        mesh.normals[3 * i + 2] = a.normal.z;
        mesh.colors[4 * i] = a.color.r;
        mesh.colors[4 * i + 1] = a.color.g;
        mesh.colors[4 * i + 2] = a.color.b;
        mesh.colors[4 * i + 3] = a.color.a;
        if (withTangents) {
            mesh.tangents[4 * i] = a.tangent.x;
            mesh.tangents[4 * i + 1] = a.tangent.y;
            mesh.tangents[4 * i + 2] = a.tangent.z;
            mesh.tangents[4 * i + 3] = a.tangent.w;
        }
        mesh.texcoords2[2 * i] = a.texcoord2.x;
        mesh.texcoords2[2 * i + 1] = a.texcoord2.y;
    }
    return mesh;
}

// A program whose colour is the GLSL expression `colour` (vec4) of the
// standard vertex inputs, passed through from the vertex stage.
inline Shader attributeShader(const char* colour)
{
    std::string vs = R"(#version 330
in vec3 vertexPosition;
in vec2 vertexTexCoord;
in vec3 vertexNormal;
in vec4 vertexColor;
in vec4 vertexTangent;
in vec2 vertexTexCoord2;
uniform mat4 mvp;
out vec4 shade;
void main()
{
    shade = )";
    vs += colour;
    vs += R"(;
    gl_Position = mvp * vec4(vertexPosition, 1.0);
}
)";
    const char* fs = R"(#version 330
in vec4 shade;
out vec4 finalColor;
void main()
{
    finalColor = shade;
}
)";
    return LoadShaderFromMemory(vs.c_str(), fs);
}

}  // namespace korvale::gfxtest
