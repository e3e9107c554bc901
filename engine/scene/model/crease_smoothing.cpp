#include "engine/scene/model/crease_smoothing.h"

#include <cmath>

#include "engine/core/scene_math.h"

namespace ZTX {

using smath::Vec3;

float ClampCreaseAngle(float angle) {
    if (angle == 0.0f)
        return 0.0f;
    if (!(angle >= 0.0f && angle <= kMaxCreaseAngle))
        return kDefaultCreaseAngle;
    return angle;
}

void SplitVerticesByCrease(std::vector<ModelVertexStruct_TYP>& vertices, std::vector<uint32_t>& faces,
                           float angle) {
    const uint32_t vertexCount = uint32_t(vertices.size());
    const uint32_t faceCount = uint32_t(faces.size() / 3);
    const float c = std::cos(angle);

    // Faces of every vertex, in face order (a face that uses a vertex twice is listed once).
    std::vector<uint32_t> start(size_t(vertexCount) + 1, 0);
    for (uint32_t f = 0; f < faceCount; ++f)
        for (int j = 0; j < 3; ++j) {
            uint32_t v = faces[size_t(f) * 3 + j];
            bool repeat = (j > 0 && faces[size_t(f) * 3] == v) || (j > 1 && faces[size_t(f) * 3 + 1] == v);
            if (!repeat)
                ++start[size_t(v) + 1];
        }
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    std::vector<uint32_t> list(start.back());
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (uint32_t f = 0; f < faceCount; ++f)
            for (int j = 0; j < 3; ++j) {
                uint32_t v = faces[size_t(f) * 3 + j];
                bool repeat =
                    (j > 0 && faces[size_t(f) * 3] == v) || (j > 1 && faces[size_t(f) * 3 + 1] == v);
                if (!repeat)
                    list[fill[v]++] = f;
            }
    }

    // Unit normals of the faces from the original positions.
    std::vector<Vec3> normals(faceCount);
    for (uint32_t f = 0; f < faceCount; ++f) {
        const uint32_t* t = &faces[size_t(f) * 3];
        Vec3 p0 = smath::Load3(vertices[t[0]].position), p1 = smath::Load3(vertices[t[1]].position),
             p2 = smath::Load3(vertices[t[2]].position);
        normals[f] = smath::Normalize(smath::Cross(smath::Sub(p1, p0), smath::Sub(p2, p0)));
    }

    std::vector<uint32_t> newFaces = faces;
    std::vector<uint32_t> group, leaderVertex;
    // The vertex each copy is made of, in the order the copies are appended (once, at the end).
    std::vector<uint32_t> copyOf;
    auto hasCorner = [&](uint32_t f, uint32_t x) {
        const uint32_t* t = &faces[size_t(f) * 3];
        return t[0] == x || t[1] == x || t[2] == x;
    };
    // The corner of face f that is neither v nor x (x itself when there is none).
    auto otherCorner = [&](uint32_t f, uint32_t v, uint32_t x) {
        const uint32_t* t = &faces[size_t(f) * 3];
        for (int j = 0; j < 3; ++j)
            if (t[j] != v && t[j] != x)
                return t[j];
        return x;
    };

    for (uint32_t v = 0; v < vertexCount; ++v) {
        const uint32_t n = start[v + 1] - start[v];
        if (n < 2)
            continue;
        const uint32_t* entries = &list[start[v]];
        group.resize(n);
        for (uint32_t h = 0; h < n; ++h)
            group[h] = h;
        for (uint32_t h = 0; h < n; ++h) {
            if (group[h] != h)
                continue;
            const uint32_t fh = entries[h];
            // The two corners of face h other than v, in corner order.
            uint32_t others[2] = {v, v};
            int found = 0;
            for (int j = 0; j < 3 && found < 2; ++j) {
                uint32_t x = faces[size_t(fh) * 3 + j];
                if (x != v)
                    others[found++] = x;
            }
            uint32_t farA = others[0], farB = others[1];
            Vec3 nA = normals[fh], nB = normals[fh];
            // Walk the later faces again while a front advanced, so that the faces of a smooth fan join
            // whatever their order in the list.
            for (bool advanced = true; advanced;) {
                advanced = false;
                for (uint32_t k = h + 1; k < n; ++k) {
                    if (group[k] != k)
                        continue;
                    const uint32_t fk = entries[k];
                    const Vec3 nk = normals[fk];
                    if (smath::Dot(nA, nk) > c && hasCorner(fk, farA)) {
                        group[k] = h;
                        farA = otherCorner(fk, v, farA);
                        nA = nk;
                        advanced = true;
                    } else if (smath::Dot(nB, nk) > c && hasCorner(fk, farB)) {
                        group[k] = h;
                        farB = otherCorner(fk, v, farB);
                        nB = nk;
                        advanced = true;
                    }
                }
            }
        }
        // The first leader keeps v; every further leader gets a copy.
        leaderVertex.assign(n, v);
        bool first = true;
        for (uint32_t h = 0; h < n; ++h) {
            if (group[h] != h)
                continue;
            if (first) {
                first = false;
                continue;
            }
            leaderVertex[h] = vertexCount + uint32_t(copyOf.size());
            copyOf.push_back(v);
        }
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t target = leaderVertex[group[k]];
            if (target == v)
                continue;
            uint32_t* t = &newFaces[size_t(entries[k]) * 3];
            for (int j = 0; j < 3; ++j)
                if (t[j] == v)
                    t[j] = target;
        }
    }
    vertices.resize(size_t(vertexCount) + copyOf.size());
    for (size_t i = 0; i < copyOf.size(); ++i)
        vertices[vertexCount + i] = vertices[copyOf[i]];
    faces.swap(newFaces);
}

} // namespace ZTX
