/*
 * Turns light settings and texture sizes into the numbers a shadow bake runs on. The functions
 * keep no state of their own; what builds up from call to call is the caller's SkySums, to which
 * BakeLightDesc adds. SoftnessOf picks the sample grid whose offsets SampleOffset then yields one
 * at a time, and both texture factors go through Level for rounding and clamping.
 */
#include "engine/frame/shadow/bake_light_plan.h"

#include <cmath>

namespace ZTX {

using smath::Vec3;

namespace {
constexpr uint32_t kDirectional = 3;
constexpr double kTwoPi = 6.283185307179586;

uint8_t Level(float c) {
    const float v = c * 255.0f;
    // The negated test also sends NaN to 0, so it does not reach the conversion to an integer.
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : uint8_t(std::lround(v));
}
} // namespace

// The limits are exclusive: a hardness of exactly 0.9f gets the 2 x 2 samples, not the single one.
ShadowSoftness SoftnessOf(float hardness, uint32_t lightType) {
    if (hardness > 0.9f || lightType == kDirectional)
        return {1, 0.1f};
    if (hardness > 0.8f)
        return {2, 0.1f};
    if (hardness > 0.6f)
        return {4, 0.2f};
    if (hardness > 0.4f)
        return {4, 0.3f};
    if (hardness > 0.2f)
        return {7, 0.4f};
    return {8, 0.6f};
}

float SampleOffset(const ShadowSoftness& s, uint32_t a, int r) {
    if (s.n <= 1)
        return 0.0f;
    // For n 4 and spread 0.3 the step is 0.1: the samples sit at 0, 0.1, 0.2 and 0.3, each then
    // moved by at most half a step. The early return for n 1 also avoids a division by zero here.
    const float step = s.spread / float(s.n - 1);
    float offset = step * float(a);
    if (s.n > 3)
        offset += (float(r) / 32768.0f - 0.5f) * step;
    return offset;
}

uint32_t SkyDirectionCount(uint32_t width, uint32_t height) {
    const uint32_t m = width > height ? width : height;
    if (m > 256)
        return 256;
    if (m > 128)
        return 196;
    if (m > 64)
        return 128;
    if (m > 32)
        return 64;
    return 32;
}

std::vector<Vec3> SkyDirections(uint32_t n) {
    std::vector<Vec3> out;
    if (n < 2)
        return out;
    out.reserve(n);
    double b = 0.0;
    for (uint32_t k = 1; k <= n; ++k) {
        const double h = 2.0 * double(k - 1) / double(n - 1) - 1.0;
        const double a = std::acos(h < -1.0 ? -1.0 : (h > 1.0 ? 1.0 : h));
        // At both ends 1 - h * h is 0 and cannot be divided by, so the angle is set to 0 there.
        // With n 3 the directions are (0, 0, -1), about (0, -0.87, -0.49), and (0, 0, -1) again.
        if (k == 1 || k == n) {
            b = 0.0;
        } else {
            b += 3.6 / std::sqrt(double(n) * (1.0 - h * h));
            while (b > kTwoPi)
                b -= kTwoPi;
        }
        out.push_back({float(-std::sin(b) * std::cos(a)), float(-std::sin(b) * std::sin(a)),
                       float(-std::fabs(std::cos(b)))});
    }
    return out;
}

Vec3 BakeLightPosition(const LightDescStruct_TYP& desc, float distance) {
    if (desc.light.Type == kDirectional)
        return smath::Scale(smath::Load3(desc.light.Direction), -distance);
    return smath::Load3(desc.light.Position);
}

LightDescStruct_TYP BakeLightDesc(const LightDescStruct_TYP& desc, float k, bool skyTerm, float h,
                                  SkySums* sky) {
    LightDescStruct_TYP out = desc;
    LightColorStruct_TYP& ambient = out.light.Ambient;
    LightColorStruct_TYP& diffuse = out.light.Diffuse;
    const LightColorStruct_TYP a = desc.light.Ambient, d = desc.light.Diffuse;
    // The sums are added to, so whatever sky held before the call stays in them. With k 2, h 0.25
    // and an ambient red of 0.8, the sky gains 0.4 and the light keeps 0.6.
    if (desc.flareUsesAmbient && skyTerm) {
        sky->ambient[0] += k * h * a.r;
        sky->ambient[1] += k * h * a.g;
        sky->ambient[2] += k * h * a.b;
        ambient.r = (1.0f - h) * a.r;
        ambient.g = (1.0f - h) * a.g;
        ambient.b = (1.0f - h) * a.b;
    }
    if (desc.flareUsesDiffuse) {
        sky->diffuse[0] += k * h * d.r;
        sky->diffuse[1] += k * h * d.g;
        sky->diffuse[2] += k * h * d.b;
    }
    if (skyTerm) {
        diffuse.r = (1.0f - h) * d.r;
        diffuse.g = (1.0f - h) * d.g;
        diffuse.b = (1.0f - h) * d.b;
    }
    out.light.Specular.r = out.light.Specular.g = out.light.Specular.b = 0.0f;
    return out;
}

uint32_t WeightFactor(float weight) {
    const uint32_t g = Level(weight > 1.0f ? 1.0f : weight);
    return (g << 16) | (g << 8) | g;
}

// Each channel is clamped by itself: (2, 0.5, 0) gives 0xFF8000.
uint32_t ColourFactor(const float rgb[3]) {
    return (uint32_t(Level(rgb[0])) << 16) | (uint32_t(Level(rgb[1])) << 8) | Level(rgb[2]);
}

float BakeProgress(uint32_t objectIndex, uint32_t objectCount, uint32_t done, uint32_t toDo) {
    if (objectCount == 0)
        return 0.0f;
    const float base = float(objectIndex) / float(objectCount);
    // Object 1 of 4 with 2 of 5 subsets done gives 0.25 + 0.1 = 0.35; with nothing to do, the
    // object's starting value is returned.
    return toDo ? base + (float(done) / float(toDo)) / float(objectCount) : base;
}

} // namespace ZTX
