#version 330 core
// World shader, fragment stage.
//
// Shadow passes ("shadowPass" 1 sun, 2 headlights) write the fragment's light-space
// depth to a one-channel float target cleared to white (1: beyond every depth, no
// shadow). The main pass lights with the sun or moon, sky ambient, the camp fire,
// up to 32 lamps and the headlight pairs, tints by material kind, weathers vehicle
// bodywork, fades into the fog and splits level-of-detail cross-fades by an ordered
// dither. Where the drawing layer gives the screen a reversed float depth
// (KORVALE_REVERSED_DEPTH) the depth is the rasterizer's own, so hidden fragments are
// rejected before they are shaded; without it, in perspective it writes a logarithmic
// depth: the far plane reaches 18 km, where 24-bit window depth would blur everything
// beyond a kilometre.
//
// Variants compile out what a draw cannot use (the software rasterizer pays for both
// sides of every branch): TERRAIN_ONLY for meshes whose every vertex is terrain,
// NO_HEADLIGHTS while no vehicle lamp shines, NO_BODYWORK for draws without the
// bodywork treatment, NO_FIRE, NO_LAMPS and NO_CONTACT for draws lying wholly beyond
// the reach of the camp fire, of every lamp or of the contact shading, NO_SUN_SHADOW
// for draws whose every point lies off the sun's shadow map, and
// NO_TERRAIN_KIND, NO_PATTERN_KINDS (rock, wood, fur, rust), NO_FLAME and NO_SHINE
// (metal, glass, water and bodywork) for draws whose fragments read none of those
// material kinds. Each gives the same pixels as the full program would.

in vec3 fragPosition;
in vec3 fragLocalPosition;
in vec3 fragNormal;
in vec2 fragTexCoord;
in vec4 fragColor;
in float fragMaterial;
in float fragExtra;
in float fragViewDepth;

uniform sampler2D texture0;
uniform vec4 colDiffuse;
uniform mat4 matProjection;

uniform vec3 eyePosition;
uniform float localCharacterClipRadius;
uniform vec3 sunDirection;
uniform vec3 fogColor;
uniform float mountainAtmosphere;
uniform float sunlight;
uniform float daylight;
uniform float sunWarmth;
uniform float moonlight;
uniform float timeSeconds;
uniform vec3 firePosition;
uniform float firePower;
uniform vec3 headlightLeft;
uniform vec3 headlightRight;
uniform vec3 headlightDirection;
uniform float headlightPower;
uniform int extraHeadlightCount;
uniform vec4 extraHeadlightLeftPower[7];
uniform vec3 extraHeadlightRight[7];
uniform vec3 extraHeadlightDirection[7];
uniform int ghostPass;
uniform int shadowQuality;
uniform float shadowEnabled;
uniform int shadowPass;
uniform mat4 lightViewProj;
uniform mat4 headlightViewProj;
uniform sampler2D shadowMap;
uniform sampler2D headlightShadowMap;
uniform sampler2D roadMask;
uniform vec3 roadMaskTransform;
uniform vec3 materialOrigin;
uniform vec3 materialScale;
uniform vec4 bodyworkState;
uniform vec3 bodyworkPaint;
uniform vec3 bodyworkCoordinateScale;
uniform vec3 bodyworkCoordinateOrigin;
uniform float domeEmission;
uniform float vehicleLampEmission;
uniform float brakeLampEmission;
uniform float reverseLampEmission;
uniform float detailCoverage;
uniform int detailComplement;
uniform int domeCount;
uniform vec3 domePosition[32];
uniform vec3 domeDirection[32];
uniform vec4 lampColorPower[32];
uniform vec2 lampRange[32];
uniform int characterContactCount;
uniform vec4 characterContact[4];

out vec4 finalColor;

// Light (sun and sky at noon) up to which headlight beams add.
const float beamCeiling = 1.3;

// Material kinds the mesh builders write.
const int kindTerrain = 0;
const int kindRock = 1;
const int kindWood = 2;
const int kindMetal = 3;
const int kindLeaf = 6;
const int kindFlame = 8;
const int kindGlowGlass = 12;
const int kindSkin = 14;
const int kindWater = 17;
const int kindFur = 19;
const int kindBodyworkEdge = 20;
const int kindBodywork = 21;
const int kindGlass = 24;
const int kindRust = 25;

const vec3 desertSand = vec3(0.74, 0.6, 0.43);

const float bayer[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                  3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);

float hash13(vec3 p)
{
    p = fract(p * 0.1031);
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
}

float valueNoise(vec3 p)
{
    vec3 i = floor(p);
    vec3 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = mix(mix(hash13(i), hash13(i + vec3(1, 0, 0)), f.x),
                  mix(hash13(i + vec3(0, 1, 0)), hash13(i + vec3(1, 1, 0)), f.x), f.y);
    float b = mix(mix(hash13(i + vec3(0, 0, 1)), hash13(i + vec3(1, 0, 1)), f.x),
                  mix(hash13(i + vec3(0, 1, 1)), hash13(i + vec3(1, 1, 1)), f.x), f.y);
    return mix(a, b, f.z);
}

float fbm(vec3 p)
{
    float sum = 0.0;
    float amplitude = 0.5;
    for (int i = 0; i < 4; ++i) {
        sum += amplitude * valueNoise(p);
        p = p * 2.03 + vec3(1.7, 9.2, 3.1);
        amplitude *= 0.5;
    }
    return sum;
}

// 1 lit, 0 shadowed; a 3 x 3 percentage-closer filter from quality 2 on.
float shadowFactor(sampler2D map, mat4 viewProj, vec3 position, float bias)
{
    vec4 clip = viewProj * vec4(position, 1.0);
    if (clip.w <= 0.0) {
        return 1.0;
    }
    vec3 ndc = clip.xyz / clip.w;
    vec2 uv = ndc.xy * 0.5 + 0.5;
    if (uv.x <= 0.0 || uv.x >= 1.0 || uv.y <= 0.0 || uv.y >= 1.0 || ndc.z > 1.0) {
        return 1.0;
    }
    float depth = ndc.z * 0.5 + 0.5 - bias;
    vec2 texel = 1.0 / vec2(textureSize(map, 0));
    int reach = shadowQuality >= 2 ? 1 : 0;
    float lit = 0.0;
    float taps = 0.0;
    for (int y = -reach; y <= reach; ++y) {
        for (int x = -reach; x <= reach; ++x) {
            lit += depth <= texture(map, uv + vec2(x, y) * texel).r ? 1.0 : 0.0;
            taps += 1.0;
        }
    }
    return lit / taps;
}

vec3 headlightPair(vec3 left, vec3 right, vec3 direction, float power, vec3 normal)
{
    vec3 sum = vec3(0.0);
    for (int side = 0; side < 2; ++side) {
        vec3 lamp = side == 0 ? left : right;
        vec3 toFragment = fragPosition - lamp;
        float distance = length(toFragment);
        if (distance < 0.001 || distance > 90.0) {
            continue;
        }
        vec3 ray = toFragment / distance;
        float cone = smoothstep(0.86, 0.97, dot(ray, normalize(direction)));
        float reach = 1.0 - smoothstep(45.0, 90.0, distance);
        float facing = max(dot(normal, -ray), 0.0);
        sum += vec3(1.0, 0.95, 0.82) * power * cone * reach * facing * 9.0 / (1.0 + 0.03 * distance * distance);
    }
    return sum;
}

void main()
{
#ifdef TERRAIN_ONLY
    const int kind = kindTerrain;
#else
    int kind = int(fragMaterial + 0.5);
#endif

    // Level-of-detail cross-fade: coverage w keeps the dithered share w of the first
    // model's fragments and exactly the rest of the second's. Shadows never fade.
    if (shadowPass == 0) {
        ivec2 cell = ivec2(gl_FragCoord.xy) & 3;
        float threshold = (bayer[cell.y * 4 + cell.x] + 0.5) / 16.0;
        bool keep = detailComplement == 0 ? threshold < detailCoverage : threshold >= detailCoverage;
        if (!keep) {
            discard;
        }
        // Near-eye protection: the local body does not fill the first-person view.
        if (localCharacterClipRadius > 0.0 && distance(fragPosition, eyePosition) < localCharacterClipRadius) {
            discard;
        }
    }

    vec4 texel = texture(texture0, fragTexCoord);
    vec4 base = texel * colDiffuse * fragColor;

    if (shadowPass != 0) {
        if (base.a < 0.3) {
            discard;
        }
        finalColor = vec4(gl_FragCoord.z);
#ifndef KORVALE_REVERSED_DEPTH
        gl_FragDepth = gl_FragCoord.z;
#endif
        return;
    }

    vec3 normal = fragNormal;
    if (dot(normal, normal) < 1e-8) {
        normal = vec3(0.0, 1.0, 0.0);
    }
    normal = normalize(normal);
    vec3 toEye = eyePosition - fragPosition;
    float eyeDistance = length(toEye);
    vec3 view = eyeDistance > 1e-4 ? toEye / eyeDistance : vec3(0.0, 0.0, 1.0);
    if (dot(normal, view) < 0.0) {
        normal = -normal;  // thin boards and leaves are lit from the side seen
    }

    // Material treatments in model space, so patterns move with the model.
    vec3 pattern = fragLocalPosition * materialScale + materialOrigin;
    vec3 albedo = base.rgb;
    float shininess = 0.0;
#ifndef NO_TERRAIN_KIND
    if (kind == kindTerrain) {
        // Terrain vertex colours are a regional tint around 1 over the desert's own
        // sand; taken as the colour itself, noon sun would bleach the ground white.
        vec3 worldPoint = fragLocalPosition + materialOrigin;
        albedo *= desertSand * (0.9 + 0.2 * fbm(worldPoint * 0.35));
        vec2 maskUv = (fragPosition.xz - roadMaskTransform.xy) * roadMaskTransform.z;
        if (roadMaskTransform.z > 0.0 && all(greaterThan(maskUv, vec2(0.0))) && all(lessThan(maskUv, vec2(1.0)))) {
            float road = texture(roadMask, maskUv).r;
            vec3 gravel = vec3(0.36, 0.33, 0.29) * (0.85 + 0.3 * valueNoise(worldPoint * 3.0));
            albedo = mix(albedo, gravel, road);
        }
    }
#endif
#ifndef NO_PATTERN_KINDS
    if (kind == kindRock) {
        albedo *= 0.8 + 0.35 * fbm(pattern * 4.0);
    } else if (kind == kindWood) {
        float grain = valueNoise(vec3(pattern.x * 30.0, pattern.y * 2.0, pattern.z * 30.0));
        albedo *= 0.82 + 0.3 * grain;
    } else if (kind == kindFur) {
        albedo *= 0.88 + 0.24 * valueNoise(pattern * 60.0);
    } else if (kind == kindRust) {
        albedo *= 0.75 + 0.45 * fbm(pattern * 20.0);
    }
#endif
#ifndef NO_SHINE
    if (kind == kindMetal || kind == kindGlass) {
        shininess = kind == kindGlass ? 0.8 : 0.35;
    } else if (kind == kindWater) {
        shininess = 0.9;
    }
#endif

#ifndef NO_BODYWORK
    // Vehicle bodywork: paint over the panels, then rust where the wear eats in.
    if (bodyworkState.w > 0.5 && (kind == kindBodywork || kind == kindBodyworkEdge)) {
        vec3 p = fragLocalPosition * bodyworkCoordinateScale + bodyworkCoordinateOrigin;
        vec3 seed = vec3(bodyworkState.x * 17.0, bodyworkState.x * 5.0, 0.0);
        float blotch = fbm(p * 2.7 + seed);
        vec3 paint = mix(bodyworkPaint, albedo, 0.15);
        float fade = bodyworkState.z * (0.5 + 0.5 * fbm(p * 0.9 + seed.yxz));
        paint = mix(paint, vec3(dot(paint, vec3(0.33))) * 1.05, clamp(fade, 0.0, 0.8));
        float rust = smoothstep(0.62, 0.74, blotch + bodyworkState.y * 0.45 + fragExtra * 0.6 - 0.25);
        vec3 rustColour = vec3(0.42, 0.24, 0.13) * (0.75 + 0.5 * valueNoise(p * 24.0 + seed));
        albedo = mix(paint, rustColour, rust);
        shininess = 0.3 * (1.0 - rust);
    }
#endif

    // Sun, or the moon once the sun is down.
    vec3 light = normalize(sunDirection + vec3(0.0, 1e-6, 0.0));
    bool moonLit = sunlight <= 0.02;
    float mainStrength = moonLit ? moonlight * 0.32 : sunlight;
    vec3 mainColour = moonLit ? vec3(0.62, 0.7, 0.9) : mix(vec3(1.0, 0.96, 0.9), vec3(1.0, 0.66, 0.4), sunWarmth);
    float diffuse = max(dot(normal, light), 0.0);
    if (kind == kindLeaf) {
        diffuse = diffuse * 0.7 + 0.3;  // light through the leaf
    }
    float sunShadow = 1.0;
    if (shadowEnabled > 0.5 && diffuse > 0.0) {
#ifdef NO_SUN_SHADOW
        // 1, as the lookup gives off the map, but kept where the lookup's result was and
        // unknown to the compiler: folded away, the products below round otherwise.
        sunShadow = max(shadowEnabled, 1.0);
#else
        // The sun map's depth is linear over the frame's whole clip range, so a fixed
        // depth bias would be metres wide: keep it at 5 cm of light-space distance.
        float depthPerMetre = 0.5 * length(vec3(lightViewProj[0][2], lightViewProj[1][2], lightViewProj[2][2]));
        sunShadow = shadowFactor(shadowMap, lightViewProj, fragPosition + normal * 0.04, 0.05 * depthPerMetre);
#endif
    }
    // Sun and sky together stay about 1.3 at noon, so light albedos keep their hue.
    vec3 lit = mainColour * mainStrength * diffuse * sunShadow * 0.95;

    // Sky ambient from above, ground bounce from below.
    float up = normal.y * 0.5 + 0.5;
    vec3 nightAmbient = vec3(0.028, 0.034, 0.055) + moonlight * vec3(0.05, 0.06, 0.085);
    vec3 dayAmbient = mix(vec3(0.26, 0.24, 0.2), vec3(0.36, 0.4, 0.46), up);
    lit += mix(nightAmbient * (0.6 + 0.4 * up), dayAmbient, clamp(daylight, 0.0, 1.0));

#ifndef NO_FIRE
    // Camp fire.
    if (firePower > 0.0) {
        vec3 toFire = firePosition - fragPosition;
        float d = length(toFire);
        float facing = max(dot(normal, toFire / max(d, 1e-3)), 0.0) * 0.8 + 0.2;
        float reach = 1.0 - smoothstep(8.0, 14.0, d);
        lit += vec3(1.0, 0.45, 0.12) * firePower * facing * reach * 4.0 / (1.0 + 0.4 * d * d);
    }

#endif

#ifndef NO_LAMPS
    // Lamps: (range, directional) per slot; a directional lamp lights its hemisphere.
    for (int i = 0; i < domeCount && i < 32; ++i) {
        vec3 toLamp = domePosition[i] - fragPosition;
        float d = length(toLamp);
        float range = max(lampRange[i].x, 0.01);
        if (d >= range) {
            continue;
        }
        vec3 ray = toLamp / max(d, 1e-3);
        float falloff = 1.0 - d / range;
        falloff *= falloff;
        float facing = max(dot(normal, ray), 0.0) * 0.85 + 0.15;
        float hemisphere = 1.0;
        if (lampRange[i].y > 0.5) {
            hemisphere = smoothstep(-0.15, 0.25, dot(normalize(domeDirection[i] + vec3(1e-6)), -ray));
        }
        lit += lampColorPower[i].rgb * lampColorPower[i].w * falloff * facing * hemisphere * 0.45;
    }
#endif

#ifndef NO_HEADLIGHTS
    // Headlights; the first pair casts its own shadows. Lamps shine whatever the sun
    // does, but near them the beams are many times the noon light: they fill only the
    // headroom left below about the noon level, so sunlit sand keeps its hue while a
    // night road still gets nearly all of the beam.
    vec3 beams = vec3(0.0);
    if (headlightPower > 0.0) {
        float beamShadow = 1.0;
        if (shadowQuality > 0) {
            beamShadow = shadowFactor(headlightShadowMap, headlightViewProj, fragPosition + normal * 0.03, 0.0004);
        }
        beams += headlightPair(headlightLeft, headlightRight, headlightDirection, headlightPower, normal) * beamShadow;
    }
    for (int i = 0; i < extraHeadlightCount && i < 7; ++i) {
        beams += headlightPair(extraHeadlightLeftPower[i].xyz, extraHeadlightRight[i], extraHeadlightDirection[i],
                               extraHeadlightLeftPower[i].w, normal);
    }
    vec3 headroom = max(vec3(beamCeiling) - lit, vec3(0.0));
    lit += headroom * beams / (headroom + beams + vec3(1e-4));
#endif

#ifndef NO_CONTACT
    // Contact shading where the local character stands or sits on a surface; the
    // character's own skin and clothes are left alone.
    if (kind != kindSkin && kind < 15) {
        for (int i = 0; i < characterContactCount && i < 4; ++i) {
            float radius = max(characterContact[i].w, 0.01);
            float d = distance(fragPosition, characterContact[i].xyz);
            lit *= mix(0.55, 1.0, smoothstep(radius * 0.3, radius * 1.6, d));
        }
    }
#endif

    vec3 colour = albedo * lit;
#ifndef NO_SHINE
    if (shininess > 0.0 && !moonLit) {
        vec3 halfway = normalize(light + view);
        colour += mainColour * sunlight * sunShadow * shininess * pow(max(dot(normal, halfway), 0.0), 48.0);
    }
#endif

    // Self-lit surfaces: flames and glowing lenses. Red lenses are tail and brake
    // lamps; pale ones head, reversing and fixture lenses. A flame sheet keeps one
    // colour and takes its outline from the flame picture's alpha, upright: the sheets'
    // v runs upwards, the picture's rows downwards. Without a picture the sheet is whole.
    float alpha = base.a;
#ifndef NO_FLAME
    if (kind == kindFlame) {
        float outline = texture(texture0, vec2(fragTexCoord.x, 1.0 - fragTexCoord.y)).a;
        if (outline < 0.02) {
            discard;
        }
        float flicker = 0.85 + 0.15 * sin(timeSeconds * 11.0 + fragLocalPosition.y * 9.0);
        colour = colDiffuse.rgb * fragColor.rgb * vec3(1.0, 0.62, 0.25) * 1.6 * flicker;
        alpha = outline * colDiffuse.a * fragColor.a;
    }
#endif
    if (kind == kindGlowGlass) {
        bool red = base.r > base.g * 1.6;
        float glow = domeEmission + vehicleLampEmission + (red ? brakeLampEmission : reverseLampEmission);
        colour += base.rgb * glow;
    }

    // Distance haze; the mountain atmosphere of newer worlds reaches much further.
    float haze = mountainAtmosphere > 0.5 ? 5200.0 : 1100.0;
    float fog = 1.0 - exp(-pow(eyeDistance / haze, 2.0));
    colour = mix(colour, fogColor, clamp(fog, 0.0, 1.0));

    if (ghostPass == 1) {
        colour = mix(colour, vec3(0.55, 0.8, 1.0), 0.45);
        alpha *= 0.45;
    }
    finalColor = vec4(colour, alpha);

#ifndef KORVALE_REVERSED_DEPTH
    // Logarithmic depth in perspective; the far plane comes from the projection.
    if (matProjection[2][3] != 0.0) {
        float far = matProjection[3][2] / (matProjection[2][2] + 1.0);
        gl_FragDepth = log2(1.0 + max(fragViewDepth, 0.0)) / log2(1.0 + max(far, 1.0));
    } else {
        gl_FragDepth = gl_FragCoord.z;
    }
#endif
}
