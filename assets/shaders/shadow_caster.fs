#version 330 core
// Shadow casters, fragment stage, on the world shader's vertex stage. The shadow
// passes need only each caster's light-space depth, written to a one-channel float
// target cleared to white (1: beyond every depth), as the world shader's shadow mode
// writes it. A program of its own, because a software rasterizer runs every branch
// of a program for every fragment: drawn with the world shader, each shadow texel
// paid for the whole lighting code.
// OPAQUE_CASTER is for draws no fragment of which is cut out (the default texture, an
// opaque material colour and no vertex alpha under a half): without the cut-out the
// rasterizer can also write depth before shading, so a caster hidden from the sun is
// not shaded at all.

in vec2 fragTexCoord;
in vec4 fragColor;

uniform sampler2D texture0;
uniform vec4 colDiffuse;

out vec4 finalColor;

void main()
{
#ifndef OPAQUE_CASTER
    vec4 base = texture(texture0, fragTexCoord) * colDiffuse * fragColor;
    if (base.a < 0.3) {
        discard;
    }
#endif
    finalColor = vec4(gl_FragCoord.z);
}
