/*
 * Computes texture matrices for three kinds of animation from a phase and an array of float
 * parameters, and creates and frees the table of effect objects. TexAnimationPhase turns clock
 * times into the phase, and each effect's GetParamInfo gives the count, defaults and limits of the
 * parameters its ComputeMatrix reads. The matrices use the row-vector convention, with the
 * translation in the fourth row.
 */
#include "engine/render/material/tex_effect.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/scene_math.h"

namespace ZTX {

using namespace smath;

namespace {

void Store(const Mat4& m, float* out) {
    std::memcpy(out, m.m, sizeof m.m);
}

Mat4 Scaling(float x, float y, float z) {
    Mat4 m = smath::Identity();
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    return m;
}

// Null output pointers are skipped. The arrays are handed out by address, so they must be static
// in the callers.
void Info(uint32_t n, const float* d, const float* lo, const float* hi, uint32_t* count,
          const float** defaults, const float** minima, const float** maxima, void** r0, void** r1) {
    if (count)
        *count = n;
    if (defaults)
        *defaults = d;
    if (minima)
        *minima = lo;
    if (maxima)
        *maxima = hi;
    if (r0)
        *r0 = nullptr;
    if (r1)
        *r1 = nullptr;
}

// A float parameter truncated to a frame count of at least 1.
uint32_t Count(float v) {
    // The negated test also sends NaN to 1, so the divisions by columns and rows never meet a
    // zero.
    if (!(v >= 1.0f))
        return 1;
    if (v > 65536.0f)
        return 65536;
    return uint32_t(v);
}

} // namespace

CTexEffect::CTexEffect() {
    Store(smath::Identity(), identity_);
}

// The parameters are texture widths and heights moved per cycle; with whole numbers a repeating
// texture shows no jump when the phase wraps.
void CFloatingTexEffect::ComputeMatrix(float p, const float* a, const void*, float* out) const {
    Mat4 m = smath::Identity();
    m.m[3][0] = a[0] * p;
    m.m[3][1] = a[1] * p;
    Store(m, out);
}

void CFloatingTexEffect::GetParamInfo(uint32_t* count, const float** defaults, const float** minima,
                                      const float** maxima, void** r0, void** r1) const {
    static const float d[] = {1, 1}, lo[] = {0, 0}, hi[] = {1000, 1000};
    Info(2, d, lo, hi, count, defaults, minima, maxima, r0, r1);
}

// With 4 columns, 2 rows and p = 0.7, 5.6 truncates to frame 5: column 1, row 1, so the offset is
// (0.25, 0.5) and the scale (0.25, 0.5).
void CSubPicAnimTexEffect::ComputeMatrix(float p, const float* a, const void*, float* out) const {
    const uint32_t columns = Count(a[0]), rows = Count(a[1]);
    const float product = float(columns) * p * float(rows);
    uint32_t frame = product > 0.0f ? uint32_t(product) : 0;
    frame %= columns * rows; // phase 1 (ping-pong's reversed start) is frame 0 again, not one past the sheet
    Mat4 m = Scaling(1.0f / float(columns), 1.0f / float(rows), 1.0f);
    m.m[3][0] = float(frame % columns) / float(columns);
    m.m[3][1] = float(frame / columns) / float(rows);
    Store(m, out);
}

void CSubPicAnimTexEffect::GetParamInfo(uint32_t* count, const float** defaults, const float** minima,
                                        const float** maxima, void** r0, void** r1) const {
    static const float d[] = {1, 1}, lo[] = {1, 1}, hi[] = {10, 10};
    Info(2, d, lo, hi, count, defaults, minima, maxima, r0, r1);
}

void CSpiralEffect::ComputeMatrix(float p, const float* a, const void*, float* out) const {
    float z = a[1] + (a[2] - a[1]) * p;
    // The zoom runs from a[1] to a[2] and is a divisor below, so zero is replaced by 1.
    if (z == 0.0f)
        z = 1.0f;
    const float angle = p * 3.1415927f * 2.0f * a[0];
    const Mat4 m =
        Multiply(Multiply(Multiply(Translation(-0.5f, -0.5f, 0.0f), RotationZ(angle)), Scaling(z, z, z)),
                 Translation(0.5f / z, 0.5f / z, 0.0f));
    Store(m, out);
}

void CSpiralEffect::GetParamInfo(uint32_t* count, const float** defaults, const float** minima,
                                 const float** maxima, void** r0, void** r1) const {
    static const float d[] = {1, 1, 1}, lo[] = {0, 0.01f, 0.01f}, hi[] = {100, 100, 100};
    Info(3, d, lo, hi, count, defaults, minima, maxima, r0, r1);
}

bool CreateTexEffectTable(uint32_t* count, CTexEffect*** effects) {
    *count = 0;
    *effects = nullptr;
    auto** table = new (std::nothrow) CTexEffect*[3];
    if (!table)
        return false;
    table[0] = new (std::nothrow) CFloatingTexEffect;
    table[1] = new (std::nothrow) CSubPicAnimTexEffect;
    table[2] = new (std::nothrow) CSpiralEffect;
    // Deleting a null entry is harmless, so a partly filled table can go through the normal
    // release; the caller's outputs stay empty.
    if (!table[0] || !table[1] || !table[2]) {
        uint32_t n = 3;
        FreeTexEffectTable(&n, &table);
        return false;
    }
    *count = 3;
    *effects = table;
    return true;
}

// Clearing both outputs makes a second call do nothing.
void FreeTexEffectTable(uint32_t* count, CTexEffect*** effects) {
    if (*effects) {
        for (uint32_t i = 0; i < *count; ++i)
            delete (*effects)[i];
        delete[] * effects;
    }
    *effects = nullptr;
    *count = 0;
}

// The unsigned difference survives the clock's wrap: from 0xFFFFFF00 to 0x100 is 512 ms.
float TexAnimationPhase(uint32_t nowMs, uint32_t originMs, float speed, bool pingPong) {
    const float elapsed = float(uint32_t(nowMs - originMs)) / 1000.0f;
    const double u = double(speed) * double(elapsed);
    if (!(u > 0.0) || !std::isfinite(u))
        return 0.0f;
    const double n = std::floor(u);
    float phase = float(u - n);
    // Odd cycles run backwards: u = 1.25 gives 0.75, and u = 1 gives exactly 1.
    if (pingPong && std::fmod(n, 2.0) != 0.0)
        phase = 1.0f - phase;
    return phase;
}

} // namespace ZTX
