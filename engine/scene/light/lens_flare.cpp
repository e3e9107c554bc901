/*
 * Computes a light's sprites without touching a device. FlareLightFor reduces the description to a
 * tint, a position and a direction, mirrored when a plane is given; LensFlareSprites or GlowSprite
 * then turns that FlareLight into centres, sizes, texture indices and packed colours.
 * FlareLightFor must have returned true first, since the other two use its result unchecked.
 * Intensity goes into a sprite's alpha, the light's tint into its red, green and blue. Nothing is
 * kept between calls.
 */
#include "engine/scene/light/lens_flare.h"

#include <algorithm>
#include <cmath>

#include "engine/render/view/view.h"

namespace ZTX {

using namespace smath;

namespace {

constexpr uint32_t kPoint = 1, kSpot = 2, kDirectional = 3;

constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// A positive axis factor puts the element on the light's side of the view's target, a negative one
// on the opposite side.
const FlareElementStruct_TYP kFlare2[] = {
    {-1.3f, 2.0f, 0, Argb(31, 255, 255, 255)},
    {0.2f, 1.0f, 2, Argb(47, 255, 255, 255)},
};
const FlareElementStruct_TYP kFlare3[] = {
    {-1.3f, 2.0f, 0, Argb(31, 255, 255, 255)},
    {-0.7f, 1.0f, 1, Argb(47, 255, 31, 31)},
    {0.2f, 0.5f, 2, Argb(47, 255, 255, 255)},
    {0.7f, 0.1f, 1, Argb(47, 31, 31, 255)},
};
const FlareElementStruct_TYP kFlare4[] = {
    {-1.3f, 2.0f, 0, Argb(31, 255, 255, 255)}, {-0.9f, 1.5f, 1, Argb(47, 63, 63, 255)},
    {-0.5f, 0.7f, 1, Argb(47, 255, 63, 255)},  {-0.2f, 0.3f, 1, Argb(47, 255, 63, 255)},
    {0.7f, 0.1f, 2, Argb(47, 255, 255, 255)},  {1.3f, 0.05f, 1, Argb(47, 63, 63, 255)},
};

float Channel(uint32_t color, int shift) {
    return float((color >> shift) & 0xFF) / 255.0f;
}

// The reflection through the plane a x + b y + c z + d = 0 (normalised first), as D3DXMatrixReflect builds
// it.
Mat4 Reflection(const float* plane) {
    // The normal must not be zero, as its length is the divisor. For the plane (0, 0, 1, -5) the
    // matrix negates z and adds 10, so a point at z = 7 lands at z = 3.
    const float len = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    const float a = plane[0] / len, b = plane[1] / len, c = plane[2] / len, d = plane[3] / len;
    Mat4 m = Identity();
    m.m[0][0] = 1 - 2 * a * a;
    m.m[0][1] = -2 * a * b;
    m.m[0][2] = -2 * a * c;
    m.m[1][0] = -2 * a * b;
    m.m[1][1] = 1 - 2 * b * b;
    m.m[1][2] = -2 * b * c;
    m.m[2][0] = -2 * a * c;
    m.m[2][1] = -2 * b * c;
    m.m[2][2] = 1 - 2 * c * c;
    m.m[3][0] = -2 * a * d;
    m.m[3][1] = -2 * b * d;
    m.m[3][2] = -2 * c * d;
    return m;
}

} // namespace

// The counts must equal the rows of the tables, because LensFlareSprites reads that many elements.
const FlareElementStruct_TYP* FlareElements(uint32_t flareType, uint32_t* count) {
    switch (flareType) {
    case 2:
        *count = 2;
        return kFlare2;
    case 3:
        *count = 4;
        return kFlare3;
    case 4:
        *count = 6;
        return kFlare4;
    default:
        *count = 0;
        return nullptr;
    }
}

uint8_t ChannelByte(float x) {
    if (x >= 1.0f)
        return 255;
    // Written as a negation so that NaN also gives 0 and never reaches the conversion. Above it,
    // 0.25 becomes 63.75 + 0.5, cut to 64.
    if (!(x > 0.0f))
        return 0;
    return uint8_t(x * 255.0f + 0.5f);
}

bool FlareLightFor(const LightDescStruct_TYP& desc, const float position[3], const float direction[3],
                   const float* mirrorPlane, FlareLight* out) {
    float c[3] = {0, 0, 0};
    auto add = [&c](uint8_t on, const LightColorStruct_TYP& k) {
        if (!on)
            return;
        c[0] += k.r;
        c[1] += k.g;
        c[2] += k.b;
    };
    add(desc.flareUsesAmbient, desc.light.Ambient);
    add(desc.flareUsesDiffuse, desc.light.Diffuse);
    add(desc.flareUsesSpecular, desc.light.Specular);
    // Dividing by the largest channel keeps the hue and drops the brightness: a sum of (1.8, 0.9,
    // 0) becomes (1, 0.5, 0). A sum without a positive channel is refused, which also rules out
    // division by zero.
    const float m = std::max({c[0], c[1], c[2]});
    if (!(m > 0.0f))
        return false;
    for (int i = 0; i < 3; ++i)
        out->color[i] = c[i] / m;
    out->type = desc.light.Type;
    Vec3 p = Load3(position), d = Load3(direction);
    if (mirrorPlane) {
        const float* P = mirrorPlane;
        if (out->type == kDirectional) {
            // A direction has no place: only the plane's orientation counts.
            if (P[0] * d.x + P[1] * d.y + P[2] * d.z > 0.0f)
                return false;
        } else if (P[0] * p.x + P[1] * p.y + P[2] * p.z + P[3] < 0.0f) {
            // A negative value puts the light behind the mirror; one exactly on the plane still
            // counts. The sign is all that matters, so the plane need not be normalised yet.
            return false;
        }
        const Mat4 r = Reflection(P);
        // Subtracting the image of the origin removes the plane's offset, leaving a pure
        // direction. With the plane (0, 0, 1, -5), direction (0, 0, -1) goes to z = 11, the origin
        // to z = 10, and the result is (0, 0, 1).
        const Vec3 o = TransformCoord({0, 0, 0}, r);
        d = Normalize(Sub(TransformCoord(d, r), o));
        p = TransformCoord(p, r);
    }
    out->position = p;
    out->direction = d;
    return true;
}

std::vector<FacingSprite> LensFlareSprites(const LightDescStruct_TYP& desc, const FlareLight& light,
                                           const ViewDescStruct_TYP& view) {
    std::vector<FacingSprite> sprites;
    uint32_t count = 0;
    const FlareElementStruct_TYP* elements = FlareElements(desc.flareType, &count);
    const float width = view.right - view.left;
    if (!elements || width == 0.0f)
        return sprites;
    const Vec3 E = Load3(view.eye), T = Load3(view.target);
    // A directional light has no position, so the vector back towards it stands in for the offset
    // from the target.
    const Vec3 L = light.type == kDirectional ? Scale(light.direction, -1.0f) : Sub(light.position, T);
    // The double cross product below is |V| squared times the part of L perpendicular to V. With V
    // = (0, 0, -10), L = (3, 0, -4) and width 20 it is (300, 0, 0) / 20, so A = (15, 0, 0) and an
    // axis factor of 0.2 sits 3 units from the target.
    const Vec3 V = Sub(T, E);
    // The flare axis: the light's offset across the view, scaled by the view's depth over its width.
    const Vec3 A = Scale(Cross(V, Cross(L, V)), 1.0f / width);
    float intensity = 1.0f;
    if (light.type == kSpot || light.type == kDirectional) {
        // k is the cosine of the angle between the view direction and the line back along the
        // light's beam; below 0 the light shines away from the viewer.
        const float k = Dot(Normalize(V), Scale(light.direction, -1.0f));
        if (k < 0.0f)
            return sprites;
        intensity = k;
        if (light.type == kSpot) {
            // Rounding can lift k slightly above 1, where acos would return NaN.
            const float alpha = std::acos(std::min(k, 1.0f));
            const float theta = desc.light.Theta, phi = desc.light.Phi;
            if (alpha > phi / 2)
                return sprites;
            const float band = (phi - theta) / 2;
            // Theta and Phi are full cone angles, hence the halves. With Theta 0.6, Phi 1.6,
            // Falloff 1 and alpha 0.55 the factor is 1 - 0.25 / 0.5 = 0.5. Equal angles leave no
            // band to divide by.
            if (desc.spotFalloffDimsFlare && alpha > theta / 2 && band != 0.0f)
                intensity *= 1.0f - (alpha - theta / 2) * desc.light.Falloff / band;
        }
    }
    intensity *= desc.flareIntensity;
    for (uint32_t i = 0; i < count; ++i) {
        const FlareElementStruct_TYP& e = elements[i];
        FacingSprite s{};
        Store3(Add(T, Scale(A, e.axisFactor)), s.centre);
        s.size = desc.flareSize * e.sizeFactor;
        s.texture = e.texture;
        // Intensity scales alpha alone: an element alpha of 47 at intensity 0.25 gives 12.
        s.color = (uint32_t(ChannelByte(Channel(e.color, 24) * intensity)) << 24) |
                  (uint32_t(ChannelByte(Channel(e.color, 16) * light.color[0])) << 16) |
                  (uint32_t(ChannelByte(Channel(e.color, 8) * light.color[1])) << 8) |
                  uint32_t(ChannelByte(Channel(e.color, 0) * light.color[2]));
        sprites.push_back(s);
    }
    return sprites;
}

bool GlowSprite(const LightDescStruct_TYP& desc, const FlareLight& light, const ViewDescStruct_TYP& view,
                const Mat4& viewProjection, const Mat4& inverseViewProjection, FacingSprite* out) {
    if (desc.glowType < 2 || desc.glowType > 5)
        return false;
    float size = desc.glowSize;
    Vec3 centre = light.position;
    if (light.type == kDirectional) {
        const Vec3 E = Load3(view.eye), T = Load3(view.target);
        const Vec3 toLight = Scale(light.direction, -1.0f);
        if (Dot(toLight, Sub(T, E)) < 0.0f)
            return false;
        // A very distant point along the direction fixes the place on screen. Its depth is then
        // replaced by one just in front of the far plane, so the sprite is not clipped, and the
        // result is taken back to world space.
        Vec3 q = TransformCoord(Scale(toLight, 1.0e7f), viewProjection);
        q.z = 0.9999f;
        centre = TransformCoord(q, inverseViewProjection);
        const float width = view.right - view.left;
        if (width == 0.0f)
            return false;
        // The sprite lies near the far plane, so its size grows with that distance: size 1, far
        // plane 1000 and width 20 give 50.
        size *= view.farPlane / width;
    }
    Store3(centre, out->centre);
    out->size = size;
    // The range check at the top keeps this subtraction from wrapping below zero.
    out->texture = desc.glowType - 2;
    out->color = (uint32_t(ChannelByte(desc.glowIntensity)) << 24) |
                 (uint32_t(ChannelByte(light.color[0])) << 16) |
                 (uint32_t(ChannelByte(light.color[1])) << 8) | uint32_t(ChannelByte(light.color[2]));
    return true;
}

} // namespace ZTX
