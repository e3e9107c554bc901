/*
 * Stretches or shrinks vertex positions along plane normals and compares lists of such records.
 * ApplyDeformationList copies the source once through its first ApplyDeformation call, then adds
 * each further record's shift in place.
 */
#include "engine/scene/model/deformation.h"

#include <cmath>
#include <cstring>

namespace ZTX {

namespace {
// The six floats of a record (normal, d, width, new width); records in arrays are not aligned.
void LoadRecord(const DeformationStruct_TYP& r, float v[6]) {
    std::memcpy(v, &r, 6 * sizeof(float));
}
} // namespace

void ApplyDeformation(const DeviceVertexStruct_TYP* in, const DeviceVertexStruct_TYP* test, uint32_t n,
                      const DeformationStruct_TYP& r, DeviceVertexStruct_TYP* out) {
    // The copy comes before the record is checked, so a rejected record still leaves a full copy
    // in out.
    if (in != out)
        std::memmove(out, in, size_t(n) * sizeof(DeviceVertexStruct_TYP));
    float rv[6];
    LoadRecord(r, rv);
    const float* nv = rv;
    const float d = rv[3], width = rv[4], newWidth = rv[5];
    for (float x : rv)
        if (!std::isfinite(x))
            return;
    if (nv[0] == 0.0f && nv[1] == 0.0f && nv[2] == 0.0f)
        return;
    // Width 2 and new width 6 give h = 1 and s = 2: a point at distance 0.5 shifts by 1, one at
    // distance 4 by 2. The shift is scaled by the normal as given, so these distances assume unit
    // length.
    const float h = width / 2.0f;
    const float s = (newWidth - width) / 2.0f;
    for (uint32_t i = 0; i < n; ++i) {
        const float* p = test[i].position;
        float t = nv[0] * p[0] + nv[1] * p[1] + nv[2] * p[2] + d;
        float k;
        // Handled apart because the last case divides by h.
        if (h <= 0.0f)
            k = t > 0.0f ? s : (t < 0.0f ? -s : 0.0f);
        else if (t < -h)
            k = -s;
        else if (t > h)
            k = s;
        else
            k = s * (t / h);
        for (int j = 0; j < 3; ++j)
            out[i].position[j] += k * nv[j];
    }
}

void ApplyDeformationList(const DeviceVertexStruct_TYP* source, uint32_t n, const DeformationStruct_TYP* list,
                          uint32_t count, DeviceVertexStruct_TYP* out) {
    if (count == 0) {
        std::memmove(out, source, size_t(n) * sizeof(DeviceVertexStruct_TYP));
        return;
    }
    ApplyDeformation(source, source, n, list[0], out);
    // Shifts add up in out while distances come from source, so with two or more records out must
    // be a different array.
    for (uint32_t k = 1; k < count; ++k)
        ApplyDeformation(out, source, n, list[k], out);
}

bool DeformationListsEqual(const DeformationStruct_TYP* a, uint32_t na, const DeformationStruct_TYP* b,
                           uint32_t nb) {
    if (na != nb)
        return false;
    for (uint32_t i = 0; i < na; ++i) {
        float x[6], y[6];
        LoadRecord(a[i], x);
        LoadRecord(b[i], y);
        // Compared as floats, not bytes: 0 equals -0, and a list holding a NaN differs even from
        // itself.
        for (int k = 0; k < 6; ++k)
            if (x[k] != y[k])
                return false;
        if (a[i].flag != b[i].flag)
            return false;
    }
    return true;
}

} // namespace ZTX
