/*
 * Keeps a light's matrix and description in step, and wraps the light in calls that check their
 * pointers and return an HRESULT. SetDesc and SetTransform both derive position and direction from
 * the matrix, so those in a description passed in are replaced. A light starts with one reference
 * and is deleted when the last is released. CreateLightFromChunk parses the chunk, creates the
 * light, then gives it a matrix built from the parsed position and direction.
 */
#include "engine/scene/light/light.h"

#include <cstring>
#include <new>

#include "engine/core/guarded_call.h"
#include "engine/core/scene_math.h"

namespace ZTX {

// D3DLight() copies the record byte for byte into a D3DLIGHT9, so size and field offsets must
// agree.
static_assert(sizeof(D3DLIGHT9) == sizeof(LightRecordStruct_TYP), "D3DLIGHT9 layout");
static_assert(offsetof(D3DLIGHT9, Position) == offsetof(LightRecordStruct_TYP, Position), "D3DLIGHT9 layout");
static_assert(offsetof(D3DLIGHT9, Phi) == offsetof(LightRecordStruct_TYP, Phi), "D3DLIGHT9 layout");

Light_::Light_(const LightDescStruct_TYP& d, const float* matrix) {
    // The matrix has to exist before SetDesc, which reads it to derive position and direction.
    transform = new float[16];
    const smath::Mat4 id = smath::Identity();
    std::memcpy(transform, matrix ? matrix : &id.m[0][0], 16 * sizeof(float));
    SetDesc(d);
}

Light_::~Light_() {
    delete[] transform;
}

void Light_::Release() {
    if (--refCount <= 0)
        delete this;
}

void Light_::SetDesc(const LightDescStruct_TYP& d) {
    desc = d;
    desc.light.Diffuse.a = 1.0f;
    desc.light.Specular.a = 1.0f;
    desc.light.Ambient.a = 1.0f;
    ApplyAttenuationMode(desc);
    // SetTransform copies into transform with memcpy, whose source and destination must not
    // overlap, so it is handed a copy. For the same reason callers must not pass a light's own
    // matrix.
    float own[16];
    std::memcpy(own, transform, sizeof(own));
    SetTransform(own);
}

void Light_::SetTransform(const float* matrix) {
    const smath::Mat4 id = smath::Identity();
    std::memcpy(transform, matrix ? matrix : &id.m[0][0], 16 * sizeof(float));
    float p[3], d[3];
    LightPositionDirection(transform, p, d);
    std::memcpy(desc.light.Position, p, sizeof(p));
    std::memcpy(desc.light.Direction, d, sizeof(d));
}

// Here desc is written directly instead of being derived from the matrix. A later SetDesc
// therefore replaces both values with those of the identity: position (0, 0, 0), direction (0, 0,
// -1).
void Light_::SetPositionDirection(const float v[3]) {
    const smath::Mat4 id = smath::Identity();
    std::memcpy(transform, &id.m[0][0], 16 * sizeof(float));
    smath::Vec3 n = smath::Normalize(smath::Load3(v));
    std::memcpy(desc.light.Position, v, 3 * sizeof(float));
    desc.light.Direction[0] = n.x;
    desc.light.Direction[1] = n.y;
    desc.light.Direction[2] = n.z;
}

HRESULT CreateLight(const LightDescStruct_TYP* desc, Light_** out) {
    return GuardedCall(
        [&]() -> HRESULT {
            if (!desc || !out)
                return E_INVALIDARG;
            *out = nullptr;
            *out = new (std::nothrow) Light_(*desc, nullptr);
            return S_OK;
        },
        kOk);
}

HRESULT CreateLightFromChunk(const void* chunk, uint32_t size, Light_** out, uint32_t* used) {
    return GuardedCall(
        [&]() -> HRESULT {
            if (used)
                *used = 0;
            if (!out)
                return E_INVALIDARG;
            *out = nullptr;
            if (!chunk)
                return E_INVALIDARG;
            LightDescStruct_TYP desc;
            uint32_t n = 0;
            if (!ParseLightChunk(chunk, size, desc, &n))
                return E_FAIL;
            // The constructor derives position and direction from the identity, so the parsed ones
            // are taken from the local desc below and put back through a matrix.
            Light_* light = new (std::nothrow) Light_(desc, nullptr);
            if (!light)
                return E_INVALIDARG;
            float m[16], p[3], d[3];
            std::memcpy(p, desc.light.Position, sizeof(p));
            std::memcpy(d, desc.light.Direction, sizeof(d));
            BuildLightMatrix(p, d, m);
            light->SetTransform(m);
            *out = light;
            // The size is reported on success alone; after a failure used stays 0.
            if (used)
                *used = n;
            return S_OK;
        },
        kEInvalidArg);
}

HRESULT AddRefLight(Light_* light) {
    if (light)
        light->AddRef();
    return S_OK;
}

HRESULT ReleaseLight(Light_** light) {
    if (!light)
        return E_INVALIDARG;
    // A null light is accepted, and clearing the caller's pointer makes a second call through it
    // do nothing.
    if (*light)
        (*light)->Release();
    *light = nullptr;
    return S_OK;
}

HRESULT SetLightDesc(Light_* light, const LightDescStruct_TYP* desc) {
    if (!light || !desc)
        return E_INVALIDARG;
    // Position and direction in the description have no effect here; the light stays where its
    // matrix puts it.
    light->SetDesc(*desc);
    return S_OK;
}

HRESULT GetLightDesc(Light_* light, LightDescStruct_TYP* desc) {
    if (!light || !desc)
        return E_INVALIDARG;
    *desc = light->desc; // position and direction are kept up to date by every change
    return S_OK;
}

HRESULT SetLightDirection(Light_* light, const float* vector) {
    if (!light || !vector)
        return E_INVALIDARG;
    light->SetPositionDirection(vector);
    return S_OK;
}

HRESULT SetLightDescDefaults(LightDescStruct_TYP* desc) {
    if (!desc)
        return E_INVALIDARG;
    FillLightDescDefaults(*desc);
    return S_OK;
}

} // namespace ZTX
