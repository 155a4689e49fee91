#version 330 core
// Sky shader, on the default vertex stage over the whole screen. The view ray comes
// from the pixel position and the camera basis: sky gradient by daylight, twilight
// glow toward the sun, sun disc, moon (its picture when there is one, else drawn),
// stars at night, drifting clouds, haze toward the horizon.
//
// Variants compile out what a part of the screen cannot show (the software rasterizer
// pays for both sides of every branch): BELOW_HORIZON for pixels whose every ray
// points below the horizon, which are the fog colour; NO_MOON while the moon's disc
// is outside the view or below the horizon; NO_STARS while the day leaves no star.
// Each gives the same pixels as the full program would there.

in vec2 fragTexCoord;
in vec4 fragColor;

uniform vec3 forwardDirection;
uniform vec3 rightDirection;
uniform vec3 upDirection;
uniform vec3 sunDirection;
uniform vec3 fogColor;
uniform vec3 moonDirection;
uniform float moonPhase;
uniform float timeSeconds;
uniform float hasMoonTexture;
uniform float sunlight;   // the daylight factor
uniform float twilight;
uniform float sunWarmth;
uniform float sunEnabled;
uniform float aspect;
uniform float fieldOfView;  // tan(half the vertical field of view)
uniform vec2 screenSize;
uniform sampler2D moonTexture;
uniform vec3 cloudMotion;
uniform vec2 cloudEvolution;
uniform float cloudCoverage;
uniform float moonlight;

out vec4 finalColor;

const float moonRadius = 0.035;  // radians

float hash12(vec2 p)
{
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float noise2(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash12(i), hash12(i + vec2(1, 0)), f.x), mix(hash12(i + vec2(0, 1)), hash12(i + vec2(1, 1)), f.x),
               f.y);
}

float fbm2(vec2 p)
{
    float sum = 0.0;
    float amplitude = 0.5;
    for (int i = 0; i < 5; ++i) {
        sum += amplitude * noise2(p);
        p = p * 2.07 + vec2(5.3, 1.9);
        amplitude *= 0.5;
    }
    return sum;
}

// The moon seen along the ray: rgb and how much of the pixel it covers.
vec4 moonDisc(vec3 ray)
{
    vec3 axis = normalize(moonDirection + vec3(0.0, 1e-6, 0.0));
    float along = dot(ray, axis);
    if (along <= 0.0) {
        return vec4(0.0);
    }
    vec3 side = normalize(cross(axis, abs(axis.y) > 0.99 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0)));
    vec3 top = cross(side, axis);
    vec2 local = vec2(dot(ray, side), dot(ray, top)) / (along * moonRadius);
    float r2 = dot(local, local);
    if (r2 >= 1.0) {
        return vec4(0.0);
    }
    // The lit share follows the phase: a terminator sweeping across the disc.
    float z = sqrt(1.0 - r2);
    vec3 surface = vec3(local, z);
    vec3 sunSide = vec3(sin(moonPhase), 0.0, -cos(moonPhase));
    float lit = smoothstep(-0.08, 0.08, dot(surface, sunSide));
    vec3 albedo;
    if (hasMoonTexture > 0.5) {
        albedo = texture(moonTexture, local * 0.5 + 0.5).rgb;
    } else {
        float maria = fbm2(local * 2.3 + vec2(3.1, 7.7));
        float craters = smoothstep(0.55, 0.8, noise2(local * 9.0));
        albedo = vec3(0.82, 0.81, 0.77) * (0.78 + 0.3 * maria) - craters * 0.08;
    }
    vec3 colour = albedo * (0.05 + 0.95 * lit) * (0.55 + 0.45 * (1.0 - clamp(sunlight, 0.0, 1.0)));
    float edge = 1.0 - smoothstep(0.9, 1.0, r2);
    return vec4(colour, edge);
}

void main()
{
#ifdef BELOW_HORIZON
    finalColor = vec4(fogColor, 1.0);
    return;
#endif
    vec2 ndc = (gl_FragCoord.xy / max(screenSize, vec2(1.0))) * 2.0 - 1.0;
    vec3 ray = normalize(forwardDirection + rightDirection * ndc.x * aspect * fieldOfView +
                         upDirection * ndc.y * fieldOfView);
    float day = clamp(sunlight, 0.0, 1.0);
    float height = ray.y;
    float above = clamp(height, 0.0, 1.0);

    // Gradient: deep blue overhead to pale at the horizon by day; dark blue at night.
    vec3 dayZenith = vec3(0.24, 0.45, 0.82);
    vec3 dayHorizon = vec3(0.66, 0.76, 0.88);
    vec3 nightZenith = vec3(0.006, 0.010, 0.028) + moonlight * vec3(0.02, 0.03, 0.06);
    vec3 nightHorizon = vec3(0.02, 0.028, 0.05) + moonlight * vec3(0.03, 0.04, 0.07);
    float gradient = pow(above, 0.45);
    vec3 sky = mix(mix(nightHorizon, dayHorizon, day), mix(nightZenith, dayZenith, day), gradient);

    // Twilight: a warm band low in the sky on the sun's side.
    vec3 sun = normalize(sunDirection + vec3(0.0, 1e-6, 0.0));
    float towardSun = max(dot(ray, sun), 0.0);
    float band = exp(-above * 6.0) * (0.35 + 0.65 * pow(towardSun, 3.0));
    sky += vec3(0.95, 0.45, 0.2) * band * twilight * 0.8;

#ifndef NO_STARS
    // Stars once the day has gone.
    float night = 1.0 - smoothstep(0.05, 0.35, day + twilight * 0.5);
    if (night > 0.0 && height > 0.0) {
        vec2 cell = floor(ray.xz / (height + 0.35) * 220.0);
        float star = step(0.9965, hash12(cell));
        float twinkle = 0.7 + 0.3 * sin(timeSeconds * 3.0 + hash12(cell + 7.0) * 40.0);
        sky += vec3(0.85, 0.88, 1.0) * star * twinkle * night * smoothstep(0.0, 0.15, height);
    }
#endif

    // Sun disc and glow.
    if (sunEnabled > 0.5) {
        float disc = smoothstep(0.99965, 0.99985, dot(ray, sun));
        vec3 sunColour = mix(vec3(1.0, 0.97, 0.9), vec3(1.0, 0.6, 0.3), sunWarmth);
        sky += sunColour * (disc * 6.0 + pow(towardSun, 220.0) * 0.6 + pow(towardSun, 12.0) * 0.12 * day);
    }

    // The moon, in front of the stars and behind the clouds.
#ifndef NO_MOON
    vec4 moon = moonDisc(ray);
    sky = mix(sky, moon.rgb + sky * 0.15, moon.a * smoothstep(-0.02, 0.02, height));
#endif

    // Clouds on a layer above: the ray meets it at ray.xz / ray.y.
    if (height > 0.0) {
        vec2 layer = ray.xz / (height + 0.08) * 1.6 + cloudMotion.xz;
        float shape = fbm2(layer + cloudEvolution * 3.0) + 0.25 * fbm2(layer * 2.8 - cloudEvolution * 5.0);
        float cover = smoothstep(1.0 - cloudCoverage, 1.0 - cloudCoverage + 0.32, shape * 0.9);
        cover *= smoothstep(0.0, 0.12, height);
        vec3 cloudLit = mix(vec3(0.05, 0.06, 0.08) + moonlight * vec3(0.08, 0.09, 0.11), vec3(0.95, 0.94, 0.92), day);
        cloudLit += vec3(1.0, 0.55, 0.3) * twilight * 0.35 * (0.4 + 0.6 * towardSun);
        sky = mix(sky, cloudLit, cover * 0.85);
    }

    // Haze toward the horizon, and below it the fog colour.
    float haze = 1.0 - smoothstep(0.0, 0.22, height);
    sky = mix(sky, fogColor, haze * 0.85);
    if (height < 0.0) {
        sky = fogColor;
    }
    finalColor = vec4(sky, 1.0);
}
