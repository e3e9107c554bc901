#include "engine/frame/background/background_geometry.h"

#include <cmath>

namespace ZTX {

namespace {

constexpr float kPi = 3.14159265358979f;
// The angle the panorama's textures span together: slightly more than a full turn.
constexpr float kPanoramaTurn = 6.3083186f;

// Face f of the sky box: four corners.
constexpr float kBoxFaces[6][4][3] = {
    {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}},
    {{1, 1, -1}, {1, 1, 1}, {-1, 1, 1}, {-1, 1, -1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}},
    {{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}},
    {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}},
};

void Push3(std::vector<float>& v, float x, float y, float z) {
    v.push_back(x);
    v.push_back(y);
    v.push_back(z);
}
void Push2(std::vector<float>& v, float u, float w) {
    v.push_back(u);
    v.push_back(w);
}

BackgroundPiece BoxFace(uint32_t texture, const float (&corners)[4][3], const float uv[8]) {
    BackgroundPiece p;
    p.kind = BackgroundPiece::Kind::polygon;
    p.texture = texture;
    for (const auto& c : corners)
        Push3(p.positions, c[0], c[1], c[2]);
    p.uv.assign(uv, uv + 8);
    return p;
}

void Dome(std::vector<BackgroundPiece>& out) {
    BackgroundPiece rings;
    rings.kind = BackgroundPiece::Kind::quads;
    for (int c = 0; c <= 32; ++c)
        for (int r = 1; r <= 15; ++r) {
            const float t = float(c) / 32.0f, s = float(r) / 16.0f;
            const float lambda = 2.0f * kPi * t, phi = kPi * s - kPi / 2.0f;
            const float z = std::sin(phi), w = std::sqrt(1.0f - z * z);
            Push3(rings.positions, w * std::cos(lambda), w * std::sin(lambda), z);
            Push2(rings.uv, 1.0f - t, 1.0f - s);
        }
    for (uint32_t c = 0; c < 32; ++c)
        for (uint32_t k = 0; k < 14; ++k)
            for (uint32_t i : {15 * c + k, 15 * c + k + 1, 15 * (c + 1) + k + 1, 15 * (c + 1) + k})
                rings.indices.push_back(i);
    out.push_back(std::move(rings));

    // The caps close the rings nearest the poles with fans around the poles.
    const float z0 = std::sin(-7.0f * kPi / 16.0f), r0 = std::sqrt(1.0f - z0 * z0);
    BackgroundPiece bottom;
    bottom.kind = BackgroundPiece::Kind::triangles;
    for (int i = 0; i <= 32; ++i) {
        const float t = float(i) / 32.0f;
        Push3(bottom.positions, r0 * std::cos(2.0f * kPi * t), r0 * std::sin(2.0f * kPi * t), z0);
        Push2(bottom.uv, 1.0f - t, 0.9375f);
    }
    for (int i = 0; i <= 32; ++i) {
        const float t = float(i) / 32.0f;
        Push3(bottom.positions, 0, 0, -1);
        Push2(bottom.uv, (1.0f - t + 1.0f - float(i + 1) / 32.0f) / 2.0f, 1.0f);
    }
    BackgroundPiece top = bottom;
    for (uint32_t j = 0; j < 32; ++j)
        for (uint32_t i : {j, j + 1, j + 33})
            bottom.indices.push_back(i);
    for (size_t v = 0; v < 66; ++v) {
        top.positions[3 * v + 2] = -top.positions[3 * v + 2];
        top.uv[2 * v + 1] = 1.0f - top.uv[2 * v + 1];
    }
    for (uint32_t j = 0; j < 32; ++j)
        for (uint32_t i : {j, j + 33, j + 1})
            top.indices.push_back(i);
    out.push_back(std::move(bottom));
    out.push_back(std::move(top));
}

float PanoramaHalfHeight(const BackgroundDescStruct_TYP& d, uint32_t w, uint32_t h) {
    if (d.verticalAngle != 0.0f)
        return std::tan(d.verticalAngle / 2.0f);
    if (d.textureCount > 0 && w != 0)
        return kPi * float(h ? h : 1) / float(w);
    return 1.0f;
}

void Panorama(const BackgroundDescStruct_TYP& d, float h, std::vector<BackgroundPiece>& out) {
    const uint32_t n = d.textureCount ? d.textureCount : 1;
    const uint32_t m = kPanoramaSegments / n;
    if (m == 0)
        return; // no segment per texture: no geometry
    const float a = kPanoramaTurn / float(n);
    for (uint32_t k = 0; k < n; ++k) {
        BackgroundPiece wall, bottom, top;
        wall.kind = bottom.kind = top.kind = BackgroundPiece::Kind::quads;
        wall.texture = bottom.texture = top.texture = k;
        bottom.kind = top.kind = BackgroundPiece::Kind::triangles;
        for (uint32_t i = 0; i <= m; ++i) {
            const float t = float(i) / float(m), alpha = float(k) * a + t * a;
            Push3(wall.positions, std::cos(alpha), std::sin(alpha), -h);
            Push2(wall.uv, 1.0f - t, 1.0f);
            Push3(wall.positions, std::cos(alpha), std::sin(alpha), h);
            Push2(wall.uv, 1.0f - t, 0.0f);
        }
        for (uint32_t q = 0; q < m; ++q)
            for (uint32_t i : {2 * q, 2 * q + 1, 2 * q + 3, 2 * q + 2})
                wall.indices.push_back(i);
        // Bottom fan: the odd vertices become centres at the bottom.
        bottom.positions = wall.positions;
        bottom.uv = wall.uv;
        for (uint32_t q = 0; q < m; ++q) {
            const uint32_t c = 2 * q + 1;
            bottom.positions[3 * c] = bottom.positions[3 * c + 1] = 0.0f;
            bottom.positions[3 * c + 2] = -h;
            bottom.uv[2 * c] = (wall.uv[2 * (2 * q)] + wall.uv[2 * (2 * q + 2)]) / 2.0f;
            bottom.uv[2 * c + 1] = 0.95f;
            for (uint32_t i : {2 * q, 2 * q + 2, 2 * q + 1})
                bottom.indices.push_back(i);
        }
        // Top fan: the rim at the top, the centres above.
        top.positions = bottom.positions;
        top.uv = bottom.uv;
        for (uint32_t i = 0; i <= m; ++i) {
            top.positions[3 * (2 * i) + 2] = h;
            top.uv[2 * (2 * i)] = 1.0f - float(i) / float(m);
            top.uv[2 * (2 * i) + 1] = 0.0f;
        }
        for (uint32_t q = 0; q < m; ++q) {
            const uint32_t c = 2 * q + 1;
            top.positions[3 * c + 2] = h;
            top.uv[2 * c] = (1.0f - float(q) / float(m) + 1.0f - float(q + 1) / float(m)) / 2.0f;
            top.uv[2 * c + 1] = 0.05f;
            for (uint32_t i : {2 * q + 2, 2 * q, 2 * q + 1})
                top.indices.push_back(i);
        }
        out.push_back(std::move(wall));
        out.push_back(std::move(bottom));
        out.push_back(std::move(top));
    }
}

} // namespace

uint32_t BackgroundPiece::FaceCount() const {
    switch (kind) {
    case Kind::triangles:
        return uint32_t(indices.size() / 3);
    case Kind::quads:
        return uint32_t(indices.size() / 4);
    default:
        return positions.empty() ? 0 : 1;
    }
}

void BackdropPanTransform(const BackgroundDescStruct_TYP& desc, const float D[3], float W, float H,
                          uint32_t iw, uint32_t ih, float matrix[16], uint32_t* address) {
    float su = 1.0f, sv = 1.0f, ou = 0.0f, ov = 0.0f, eu = 0.0f, ev = 0.0f;
    const float A = desc.horizontalAngle;
    if (A != 0.0f) {
        const float d = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
        su = std::atan2(d, W / 2.0f) / (A / 2.0f);
        ou = -std::atan2(D[1], D[0]) / A;
        if (desc.mode == kBackgroundOffsetBackdrop) {
            eu = float(desc.extraU);
            ev = float(desc.extraV);
        }
        if (iw != 0) {
            const float fw = float(iw), fh = ih ? float(ih) : 1.0f;
            const float w = W != 0 ? W : 1.0f, h = H != 0 ? H : 1.0f;
            sv = su * (h / fh) / (w / fw);
            ov = -std::atan2(D[2], std::sqrt(D[0] * D[0] + D[1] * D[1])) / A;
        }
    }
    ou -= desc.uOffset;
    ov -= desc.verticalOffset;
    for (int i = 0; i < 16; ++i)
        matrix[i] = 0.0f;
    matrix[0] = su;
    matrix[5] = sv;
    matrix[10] = 1.0f;
    matrix[12] = eu + 0.5f - su / 2.0f + ou;
    matrix[13] = ev + 1.0f - sv / 2.0f + ov;
    matrix[15] = 1.0f;
    *address = desc.mode == kBackgroundRepeatedBackdrop ? 1u : 2u;
}

BackgroundGeometry BuildBackgroundGeometry(const BackgroundDescStruct_TYP& d, uint32_t w, uint32_t h) {
    BackgroundGeometry g;
    static constexpr float kFullUv[8] = {1, 1, 1, 0, 0, 0, 0, 1};
    switch (d.mode) {
    case kBackgroundGradientDome:
    case kBackgroundTexturedDome:
        Dome(g.pieces);
        break;
    case kBackgroundSkyBox:
        for (uint32_t f = 0; f < 6; ++f)
            g.pieces.push_back(BoxFace(f, kBoxFaces[f], kFullUv));
        break;
    case kBackgroundPanorama:
        g.halfHeight = PanoramaHalfHeight(d, w, h);
        Panorama(d, g.halfHeight, g.pieces);
        break;
    default:
        if (IsBackdropMode(d.mode)) {
            const float window[8] = {d.windowRightU, d.windowBottomV, d.windowRightU, d.windowTopV,
                                     d.windowLeftU,  d.windowTopV,    d.windowLeftU,  d.windowBottomV};
            const bool useWindow = d.mode == kBackgroundBackdrop && d.textureWindow;
            g.pieces.push_back(BoxFace(0, kBoxFaces[0], useWindow ? window : kFullUv));
        }
        break;
    }
    return g;
}

} // namespace ZTX
