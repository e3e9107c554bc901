/*
 * Builds vertex and index arrays in plain memory, with no device and no shared state, so the three
 * builders can run in any order. The grid and the quad cover the same unit square, with texture
 * coordinates equal to position, and wind their faces alike. The panel builder starts from a
 * caller's triangle instead: it rotates the corners, drops the third onto the chosen edge and
 * fills up the rectangle with two more triangles.
 */
#include "engine/frame/shadow/bake_geometry.h"

#include <cmath>

namespace ZTX {

using smath::Vec3;

BakeModelArrays BakeGridArrays() {
    constexpr uint32_t n = kBakeGridSide;
    BakeModelArrays a;
    a.vertices.resize(size_t(n) * n);
    for (uint32_t r = 0; r < n; ++r)
        for (uint32_t c = 0; c < n; ++c) {
            ModelVertexStruct_TYP& v = a.vertices[size_t(r) * n + c];
            v = {};
            v.position[0] = v.u = float(c) / float(n - 1);
            v.position[1] = v.v = float(r) / float(n - 1);
        }
    a.faces.reserve(size_t(n - 1) * (n - 1) * 6);
    for (uint32_t r = 1; r < n; ++r)
        for (uint32_t c = 0; c + 1 < n; ++c) {
            const uint32_t i = n * r + c;
            // The cell's corners are i - n and i - n + 1 in the row before, i and i + 1 in this
            // one; the first cell gives (0, 1, 360) and (1, 361, 360). Indices reach 129,599,
            // which 16 bits cannot hold.
            for (uint32_t k : {i - n, i - n + 1, i, i - n + 1, i + 1, i})
                a.faces.push_back(k);
        }
    return a;
}

BakeModelArrays BakeQuadArrays() {
    BakeModelArrays a;
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& c : corners) {
        ModelVertexStruct_TYP v{};
        v.position[0] = v.u = c[0];
        v.position[1] = v.v = c[1];
        a.vertices.push_back(v);
    }
    a.faces = {0, 1, 2, 1, 3, 2};
    return a;
}

BakeModelArrays PanelSubstituteArrays(const PanelCorner corners[3], Vec3 tangent) {
    const Vec3 t = smath::Normalize(tangent);
    PanelCorner p[3] = {corners[0], corners[1], corners[2]};
    auto along = [&t](const PanelCorner& a, const PanelCorner& b) {
        return std::fabs(smath::Dot(t, smath::Normalize(smath::Sub(b.position, a.position))));
    };
    const float k01 = along(p[0], p[1]), k12 = along(p[1], p[2]), k20 = along(p[2], p[0]);
    // The corners are rotated, not swapped, which keeps the triangle's winding; on a tie the
    // earlier edge wins.
    if (!(k01 >= k12 && k01 >= k20)) {
        if (k12 >= k01 && k12 >= k20) {
            const PanelCorner q[3] = {p[1], p[2], p[0]};
            p[0] = q[0], p[1] = q[1], p[2] = q[2];
        } else if (k20 >= k01 && k20 >= k12) {
            const PanelCorner q[3] = {p[2], p[0], p[1]};
            p[0] = q[0], p[1] = q[1], p[2] = q[2];
        }
    }
    PanelCorner q1{}, q2{};
    const Vec3 d = smath::Sub(p[1].position, p[0].position);
    const float l = smath::Length(d);
    // On a shorter edge Q1 and Q2 keep zero positions and normals, and the result still has five
    // vertices.
    if (l > 0.00001f) {
        const Vec3 unit = smath::Scale(d, 1.0f / l);
        const float s = smath::Dot(smath::Sub(p[2].position, p[0].position), unit);
        const Vec3 foot = smath::Add(p[0].position, smath::Scale(unit, s));
        const Vec3 height = smath::Sub(p[2].position, foot);
        // s is where the far corner falls along the edge. With P0 (0, 0), P1 (4, 0) and P2 (-1,
        // 3), s is -1, so Q1 is (4, 3) and Q2 is the foot (-1, 0); with P2 (1, 3) they are (4, 3)
        // and (0, 3).
        if (s < 0.0f) {
            q1.position = smath::Add(p[1].position, height);
            q2.position = foot;
        } else if (s > l) {
            q1.position = foot;
            q2.position = smath::Add(p[0].position, height);
        } else {
            q1.position = smath::Add(p[1].position, height);
            q2.position = smath::Add(p[0].position, height);
        }
        q1.normal = smath::Scale(smath::Add(p[1].normal, p[2].normal), 0.5f);
        q2.normal = smath::Scale(smath::Add(p[2].normal, p[0].normal), 0.5f);
    }
    BakeModelArrays a;
    for (const PanelCorner& c : {p[0], p[1], p[2], q1, q2}) {
        ModelVertexStruct_TYP v{};
        smath::Store3(c.position, v.position);
        smath::Store3(c.normal, v.normal);
        a.vertices.push_back(v);
    }
    a.faces = {0, 1, 2, 1, 3, 2, 2, 4, 0};
    return a;
}

} // namespace ZTX
