#version 330 core
// Shadow casters, fragment stage, on the world shader's vertex stage. The shadow
// passes need only each caster's light-space depth, packed over the four 8-bit
// channels of a target cleared to white (white unpacks beyond every depth), the
// same bytes the world shader's shadow mode writes. A program of its own, because
// a software rasterizer runs every branch of a program for every fragment: drawn
// with the world shader, each shadow texel paid for the whole lighting code.
// OPAQUE_CASTER is for draws no fragment of which is cut out (the terrain tiles):
// without the cut-out the rasterizer can also write depth before shading, so a
// caster hidden from the sun is not shaded at all.

in vec2 fragTexCoord;
in vec4 fragColor;

uniform sampler2D texture0;
uniform vec4 colDiffuse;

out vec4 finalColor;

// Depth in [0, 1) over four 8-bit channels, as the world shader unpacks it.
vec4 packDepth(float depth)
{
    vec4 encoded = fract(clamp(depth, 0.0, 0.999999) * vec4(1.0, 255.0, 65025.0, 16581375.0));
    encoded -= encoded.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
    return encoded;
}

void main()
{
#ifndef OPAQUE_CASTER
    vec4 base = texture(texture0, fragTexCoord) * colDiffuse * fragColor;
    if (base.a < 0.3) {
        discard;
    }
#endif
    finalColor = packDepth(gl_FragCoord.z);
}
