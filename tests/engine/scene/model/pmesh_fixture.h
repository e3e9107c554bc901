#pragma once
// A smooth height field of n x n quads as progressive-mesh arrays (one vertex per position), its triangles
// in two attributes (left and right half), and the triangles of a level as comparable corner positions.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/scene/model/pmesh_splits.h"

namespace pmesh_fixture {

inline float Height(float x, float y) {
    return 0.3f * std::sin(1.7f * x) * std::cos(1.3f * y);
}

// Spans [-size, size] in x and y.
inline ZTX::PMeshLevel HeightField(uint32_t n, float size) {
    ZTX::PMeshLevel m;
    for (uint32_t j = 0; j <= n; ++j)
        for (uint32_t i = 0; i <= n; ++i) {
            const float x = -size + 2 * size * float(i) / float(n),
                        y = -size + 2 * size * float(j) / float(n);
            m.positions.push_back({x, y, Height(x, y)});
            const float e = 0.01f;
            const float dx = (Height(x + e, y) - Height(x - e, y)) / (2 * e);
            const float dy = (Height(x, y + e) - Height(x, y - e)) / (2 * e);
            const float len = std::sqrt(dx * dx + dy * dy + 1);
            ZTX::PMeshVertexStruct_TYP v{};
            v.position = uint32_t(m.positions.size() - 1);
            v.normal[0] = -dx / len;
            v.normal[1] = -dy / len;
            v.normal[2] = 1 / len;
            v.u = float(i) / float(n);
            v.v = float(j) / float(n);
            m.vertices.push_back(v);
        }
    auto at = [n](uint32_t i, uint32_t j) { return j * (n + 1) + i; };
    for (uint32_t j = 0; j < n; ++j)
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t attribute = i < n / 2 ? 0 : 1;
            // Counter-clockwise seen from +z.
            m.triangles.push_back({{at(i, j), at(i + 1, j), at(i + 1, j + 1)}, {}, attribute});
            m.triangles.push_back({{at(i, j), at(i + 1, j + 1), at(i, j + 1)}, {}, attribute});
        }
    return m;
}

// A triangle as its corner positions, rotated to start at the smallest, and its attribute.
using Face = std::array<float, 10>;
inline std::vector<Face> Faces(const ZTX::PMeshLevel& m) {
    std::vector<Face> faces;
    for (const ZTX::PMeshTriangleStruct_TYP& t : m.triangles) {
        std::array<std::array<float, 3>, 3> c;
        for (int k = 0; k < 3; ++k)
            c[k] = m.positions[m.vertices[t.corner[k]].position];
        const int first = int(std::min_element(c.begin(), c.end()) - c.begin());
        Face f{};
        for (int k = 0; k < 3; ++k)
            for (int x = 0; x < 3; ++x)
                f[3 * k + x] = c[(first + k) % 3][x];
        f[9] = float(t.attribute);
        faces.push_back(f);
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

} // namespace pmesh_fixture
