#version 330 core
// World shader, vertex stage: everything in the 3D world but the sky. Positions
// are in render space (relative to the frame's render origin); the second texture
// coordinate carries (material kind, extra value) from the mesh builder.

in vec3 vertexPosition;
in vec2 vertexTexCoord;
in vec2 vertexTexCoord2;
in vec3 vertexNormal;
in vec4 vertexColor;

uniform mat4 mvp;
uniform mat4 matModel;
uniform mat4 matNormal;

out vec3 fragPosition;       // render space
out vec3 fragLocalPosition;  // model space: material patterns stick to the model
out vec3 fragNormal;
out vec2 fragTexCoord;
out vec4 fragColor;
out float fragMaterial;
out float fragExtra;
out float fragViewDepth;     // clip w: distance along the view axis in perspective

void main()
{
    vec4 world = matModel * vec4(vertexPosition, 1.0);
    fragPosition = world.xyz;
    fragLocalPosition = vertexPosition;
    fragNormal = (matNormal * vec4(vertexNormal, 0.0)).xyz;
    fragTexCoord = vertexTexCoord;
    fragColor = vertexColor;
    fragMaterial = vertexTexCoord2.x;
    fragExtra = vertexTexCoord2.y;
    gl_Position = mvp * vec4(vertexPosition, 1.0);
    fragViewDepth = gl_Position.w;
}
