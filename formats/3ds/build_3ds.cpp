// Instances, arrays and material descriptions of a 3D Studio scene. Matrices use row vectors (a point is a
// row multiplied on the left), as the device does.

#include "formats/3ds/build_3ds.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace ZTX {

namespace {

// Row 3 holds the translation, since points are rows multiplied on the left.
struct M4 {
    float m[4][4];
};

M4 Identity() {
    M4 r{};
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1.0f;
    return r;
}

// With row vectors the product applies a first and b second, so chains of Mul read from left to
// right.
M4 Mul(const M4& a, const M4& b) {
    M4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

M4 Translation(float x, float y, float z) {
    M4 r = Identity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

M4 Scaling(float x, float y, float z) {
    M4 r = Identity();
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

// Rotation about an axis through the origin, counter-clockwise seen from the axis tip in a left-handed frame.
M4 RotationAxis(const float* axis, float angle) {
    float x = axis[0], y = axis[1], z = axis[2];
    const float len = std::sqrt(x * x + y * y + z * z);
    // The length test avoids a division by zero. With a zero axis and angle 0 the result is still
    // identity.
    if (len > 0) {
        x /= len;
        y /= len;
        z /= len;
    }
    // For a quarter turn about z, c is 0 and s is 1, so row 0 becomes (0, 1, 0): the x axis turns
    // to the y axis.
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    M4 r = Identity();
    r.m[0][0] = t * x * x + c;
    r.m[1][0] = t * x * y - s * z;
    r.m[2][0] = t * x * z + s * y;
    r.m[0][1] = t * x * y + s * z;
    r.m[1][1] = t * y * y + c;
    r.m[2][1] = t * y * z - s * x;
    r.m[0][2] = t * x * z - s * y;
    r.m[1][2] = t * y * z + s * x;
    r.m[2][2] = t * z * z + c;
    return r;
}

M4 RotationZ(float angle) {
    const float axis[3] = {0, 0, 1};
    return RotationAxis(axis, angle);
}

// Cofactor expansion in double precision; false for a singular matrix.
double Determinant(const M4& a) {
    double m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = a.m[i / 4][i % 4];
    // Determinant of the three lower rows without one column. For skip_col 1 the list c is 0, 2,
    // 3.
    auto minor3 = [&](int skip_col) {
        int c[3], n = 0;
        for (int j = 0; j < 4; ++j)
            if (j != skip_col)
                c[n++] = j;
        auto at = [&](int r, int k) { return m[(r + 1) * 4 + c[k]]; };
        return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
               at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
               at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
    };
    double d = 0;
    // Expands along row 0 with the signs +, -, +, -.
    for (int j = 0; j < 4; ++j)
        d += (j % 2 ? -1.0 : 1.0) * m[j] * minor3(j);
    return d;
}

// Writes out only when an inverse exists, so callers put identity there themselves after a false
// result.
bool Inverse(const M4& a, M4& out) {
    // Gauss-Jordan with partial pivoting.
    double w[4][8];
    // The left half starts as the matrix and the right half as identity. The row steps that turn
    // the left half into identity turn the right half into the inverse.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j)
            w[i][j] = j < 4 ? a.m[i][j] : (j - 4 == i ? 1.0 : 0.0);
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        // Dividing by the largest entry of the column keeps rounding errors small and avoids a
        // zero on the diagonal when another row can serve.
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(w[r][col]) > std::fabs(w[pivot][col]))
                pivot = r;
        // Written as a negated test so that a NaN pivot counts as singular too.
        if (!(std::fabs(w[pivot][col]) > 1e-30))
            return false;
        if (pivot != col)
            for (int j = 0; j < 8; ++j)
                std::swap(w[col][j], w[pivot][j]);
        const double p = w[col][col];
        for (int j = 0; j < 8; ++j)
            w[col][j] /= p;
        for (int r = 0; r < 4; ++r)
            if (r != col) {
                // Kept aside because the loop overwrites w[r][col] when j reaches col.
                const double f = w[r][col];
                for (int j = 0; j < 8; ++j)
                    w[r][j] -= f * w[col][j];
            }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i][j] = float(w[i][j + 4]);
    return true;
}

// The stored frame is four rows of three floats, with the origin in the last: row 3, column 0
// reads local[9]. The fourth column stays as in identity.
M4 Local(const Mesh3DSStruct_TYP& mesh) {
    M4 r = Identity();
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            r.m[row][col] = mesh.local[row * 3 + col];
    return r;
}

// The array reference keeps the full size, so sizeof gives all 64 bytes and not the size of a
// pointer.
void Store(const M4& a, float (&out)[4][4]) {
    std::memcpy(out, a.m, sizeof out);
}

// Scaling, rotation by minus the start angle, translation to the start position.
M4 NodeMatrix(const KeyNode3DSStruct_TYP& n) {
    const M4 s = Scaling(n.startScale[0], n.startScale[1], n.startScale[2]);
    // Element 0 of the start rotation is the angle and the next three are the axis.
    const M4 r = RotationAxis(n.startRotation + 1, -n.startRotation[0]);
    const M4 t = Translation(n.startPosition[0], n.startPosition[1], n.startPosition[2]);
    return Mul(Mul(s, r), t);
}

// Each node's parent: the first node with the parent id, or -1 when no node has it. A link that closes a
// cycle is dropped, walking from each node in order as the animation does, so that both place a node alike.
std::vector<int32_t> ParentIndices(const std::vector<KeyNode3DSStruct_TYP>& nodes) {
    std::unordered_map<int16_t, int32_t> by_id;
    // emplace keeps the entry already there, so the first node wins when ids repeat.
    for (size_t i = 0; i < nodes.size(); ++i)
        by_id.emplace(nodes[i].nodeId, int32_t(i));
    std::vector<int32_t> parent(nodes.size(), -1);
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].parentId != -1)
            if (auto it = by_id.find(nodes[i].parentId); it != by_id.end())
                parent[i] = it->second;
    std::vector<uint8_t> state(nodes.size(), 0); // 0 unseen, 1 on the current walk, 2 done
    std::vector<int32_t> walk;
    for (size_t i = 0; i < nodes.size(); ++i) {
        walk.clear();
        int32_t n = int32_t(i);
        // Climbs until a root, a finished node or a node of this same walk.
        while (n >= 0 && state[size_t(n)] == 0) {
            state[size_t(n)] = 1;
            walk.push_back(n);
            n = parent[size_t(n)];
        }
        // Finished walks are all marked 2, so a 1 here means the climb came back on itself. For
        // links 0 to 1, 1 to 2 and 2 to 0 the walk from 0 ends with node 2, which loses its parent
        // and becomes the root.
        if (n >= 0 && state[size_t(n)] == 1)
            parent[size_t(walk.back())] = -1;
        for (int32_t w : walk)
            state[size_t(w)] = 2;
    }
    return parent;
}

// The matrix each node's chain gives its children: its own matrix multiplied on the right by its parent's
// chain. Each chain is multiplied out once, whatever its length.
std::vector<M4> ChainMatrices(const std::vector<KeyNode3DSStruct_TYP>& nodes,
                              const std::vector<int32_t>& parent) {
    // Depends on the parent list being free of cycles, as ParentIndices leaves it; the climb below
    // would not end otherwise.
    std::vector<M4> chain(nodes.size());
    std::vector<uint8_t> done(nodes.size(), 0);
    std::vector<int32_t> walk;
    for (size_t i = 0; i < nodes.size(); ++i) {
        walk.clear();
        for (int32_t n = int32_t(i); n >= 0 && !done[size_t(n)]; n = parent[size_t(n)])
            walk.push_back(n);
        // Goes from the top ancestor down, because a child needs its parent's finished chain. With
        // node 2 under 1 under 0, the walk is 2, 1, 0 and the matrices are made for 0, 1, 2.
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            const size_t n = size_t(*it);
            chain[n] = NodeMatrix(nodes[n]);
            if (parent[n] >= 0)
                chain[n] = Mul(chain[n], chain[size_t(parent[n])]);
            done[n] = 1;
        }
    }
    return chain;
}

void Transform(const M4& m, const float* v, float* out) {
    // Collected apart from out, so that v and out may be the same array.
    float r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + m.m[3][j];
    // A zero w is replaced by 1 to avoid a division by zero.
    const float w = r[3] != 0 ? r[3] : 1.0f;
    for (int j = 0; j < 3; ++j)
        out[j] = r[j] / w;
}

// Adds one placed mesh and links node and instance to each other. The name is the mesh name,
// followed by a dot and the instance name if there is one: Box with instance name A becomes Box.A.
// Without a node the pivot stays zero.
void AddInstance(Model3DSPlan& plan, Mesh3DSStruct_TYP& mesh, KeyNode3DSStruct_TYP* node, const M4& world,
                 const M4& inverse_local, const M4& unit) {
    std::string name = mesh.name;
    if (node && node->instanceName && node->instanceName[0])
        name = name + "." + node->instanceName;
    plan.instance_names.push_back(std::move(name));
    Instance3DSStruct_TYP inst{};
    // The pointer is taken from the string stored in the plan, not from the local one, and holds
    // as long as the reserved vector does not reallocate.
    inst.name = plan.instance_names.back().c_str();
    Store(world, inst.world);
    inst.mesh = &mesh;
    inst.node = node;
    Store(inverse_local, inst.inverseLocal);
    Store(unit, inst.unitScale);
    if (node)
        std::memcpy(inst.pivot, node->pivot, sizeof inst.pivot);
    plan.instances.push_back(inst);
    if (node)
        node->instance = &plan.instances.back();
}

// Places each mesh once when nodes are ignored or absent, else once for each node that names a
// mesh. Changes the scene in the second case: mirrored meshes are turned and nodes get their
// instance pointer.
void MakeInstances(Scene3DSStruct_TYP& scene, bool ignore_nodes, float s, Model3DSPlan& plan) {
    const M4 unit = Scaling(s, s, s);
    plan.has_hierarchy = !ignore_nodes && !scene.nodes.empty();
    // Instance pointers and names must not move once linked.
    const size_t most = plan.has_hierarchy ? scene.nodes.size() : scene.meshes.size();
    // A node or mesh gives at most one instance, so this capacity is enough and the vectors never
    // grow while being filled.
    plan.instances.reserve(most);
    plan.instance_names.reserve(most);
    if (!plan.has_hierarchy) {
        for (auto& mesh : scene.meshes) {
            M4 inverse_local;
            if (!Inverse(Local(mesh), inverse_local))
                inverse_local = Identity();
            AddInstance(plan, mesh, nullptr, unit, inverse_local, unit);
        }
        return;
    }
    // Mirrored local frames: the x axis turned back and the winding swapped, so faces keep their side.
    for (auto& mesh : scene.meshes)
        if (Determinant(Local(mesh)) < 0) {
            // Negating one row flips the sign of the determinant. It is done per mesh before any
            // node is placed, since several nodes may share a mesh and it must be turned only
            // once.
            for (int i = 0; i < 3; ++i)
                mesh.local[i] = -mesh.local[i];
            // Face (0, 1, 2) becomes (0, 2, 1).
            for (auto& f : mesh.faces)
                std::swap(f.b, f.c);
        }
    std::unordered_map<std::string_view, Mesh3DSStruct_TYP*> by_name; // the first mesh of each name
    for (auto& m : scene.meshes)
        by_name.emplace(m.name, &m);
    const std::vector<int32_t> parent = ParentIndices(scene.nodes);
    const std::vector<M4> chain = ChainMatrices(scene.nodes, parent);
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        KeyNode3DSStruct_TYP& node = scene.nodes[i];
        // Skipped nodes get no instance but keep their place in parent and chain, so their
        // children still inherit their matrix.
        if (!node.name || std::strstr(node.name, "$$$DUMMY"))
            continue;
        const auto found = by_name.find(node.name);
        if (found == by_name.end())
            continue;
        Mesh3DSStruct_TYP* mesh = found->second;
        M4 inverse_local;
        if (!Inverse(Local(*mesh), inverse_local))
            inverse_local = Identity(); // a flat local frame places the mesh as stored
        // From here the factors act in order: out of the mesh's local frame, pivot to the origin,
        // the node's own matrix, the parent's chain, then the unit scale. The parent's chain is
        // used because the node's own matrix is already in the product.
        M4 w = Mul(inverse_local, Translation(-node.pivot[0], -node.pivot[1], -node.pivot[2]));
        w = Mul(w, NodeMatrix(node));
        if (parent[i] >= 0)
            w = Mul(w, chain[size_t(parent[i])]);
        // The unit scale comes last so that it scales the translations as well as the shape.
        AddInstance(plan, *mesh, &node, Mul(w, unit), inverse_local, unit);
    }
}

// The first material of each name.
std::unordered_map<std::string_view, int32_t> MaterialsByName(const Scene3DSStruct_TYP& scene) {
    // The keys are views of the names in the scene, which must outlive the map unchanged.
    std::unordered_map<std::string_view, int32_t> by_name;
    for (size_t i = 0; i < scene.materials.size(); ++i)
        by_name.emplace(scene.materials[i].name, int32_t(i));
    return by_name;
}

} // namespace

// Fills the plan from the scene in order: instances, counts, then faces, subsets and vertices for
// each instance, and lights last. Vertices are stored already placed, so a mesh used by two nodes
// appears twice. Returns false when no faces result or a limit is passed.
bool Plan3DSModel(Scene3DSStruct_TYP& scene, bool ignore_nodes, Model3DSPlan& plan) {
    plan = Model3DSPlan();
    // One factor for both the instances and the light positions, so that they stay in the same
    // units.
    const float s = scene.master_scale * 0.0254f;
    MakeInstances(scene, ignore_nodes, s, plan);
    if (plan.instances.empty())
        return false;

    // Summed in 64 bits so that many instances of a large mesh cannot wrap past the limits. Shared
    // meshes count once per instance.
    uint64_t vertex_count = 0, face_count = 0, subset_count = 0;
    for (const auto& inst : plan.instances) {
        const Mesh3DSStruct_TYP& mesh = *inst.mesh;
        vertex_count += mesh.VertexCount();
        // A mesh without groups becomes a single subset with all its faces.
        if (mesh.groups.empty()) {
            face_count += mesh.FaceCount();
            ++subset_count;
        } else {
            for (const auto& g : mesh.groups)
                face_count += g.faces.size();
            subset_count += mesh.groups.size();
        }
    }
    // The limits are checked before anything is reserved, and they also bound the later narrowing
    // of indices to 32 bits.
    if (vertex_count == 0 || face_count == 0 || subset_count == 0 || vertex_count > k3DSMaxModelVertices ||
        face_count > k3DSMaxModelFaces || subset_count > k3DSMaxModelSubsets) {
        plan = Model3DSPlan();
        return false;
    }
    plan.vertices.reserve(size_t(vertex_count));
    plan.faces.reserve(size_t(face_count) * 3);
    plan.subsets.reserve(size_t(subset_count));
    plan.subset_nodes.reserve(size_t(subset_count));
    const std::unordered_map<std::string_view, int32_t> materials = MaterialsByName(scene);

    for (const auto& inst : plan.instances) {
        const Mesh3DSStruct_TYP& mesh = *inst.mesh;
        // Corners count from 0 within each mesh. After a first mesh with 8 vertices, face (0, 1,
        // 2) of the next becomes (8, 9, 10).
        const uint32_t base = uint32_t(plan.vertices.size());
        int32_t node_index = -1;
        // The node's position in scene.nodes comes from the pointer difference, as instances point
        // into that vector. Without a hierarchy it stays -1.
        if (plan.has_hierarchy)
            node_index = inst.node ? int32_t(inst.node - scene.nodes.data()) : 0;
        // A face with a corner outside the mesh's vertices, or a group entry outside its faces, is left out
        // (the reader drops both already; a scene made otherwise is held to the same bounds).
        const uint32_t vertex_limit = mesh.VertexCount();
        // Counts towards the last subset, so add_subset must have been called before.
        auto add_face = [&](const Face3DSStruct_TYP& f) {
            if (f.a >= vertex_limit || f.b >= vertex_limit || f.c >= vertex_limit)
                return;
            plan.faces.insert(plan.faces.end(), {base + f.a, base + f.b, base + f.c});
            ++plan.subsets.back().face_count;
        };
        // Each subset binds through its own entry of the per-subset node table.
        auto add_subset = [&](int32_t word0, int32_t word1, int32_t material) {
            const int32_t index = int32_t(plan.subsets.size());
            // The first face is the number of corners so far divided by 3: 36 corners give face
            // 12. The face count starts at 0 and grows with each accepted face.
            plan.subsets.push_back({uint32_t(plan.faces.size() / 3), 0, index, {word0, word1}, material});
            plan.subset_nodes.push_back(node_index);
        };
        if (mesh.groups.empty()) {
            add_subset(0, 0, -1);
            for (const auto& f : mesh.faces)
                add_face(f);
        } else {
            for (const auto& g : mesh.groups) {
                const auto found = materials.find(g.name);
                // A group whose name matches no material keeps its faces and gets -1.
                const int32_t material = found != materials.end() ? found->second : -1;
                add_subset(-1, material, material);
                // Only faces listed in a group are taken here: one in no group is left out, and
                // one in two groups appears in both subsets.
                for (uint16_t f : g.faces)
                    if (f < mesh.faces.size())
                        add_face(mesh.faces[f]);
            }
        }
        M4 world;
        std::memcpy(world.m, inst.world, sizeof world.m);
        for (uint32_t v = 0; v < mesh.VertexCount(); ++v) {
            Vertex3DS out{};
            Transform(world, &mesh.vertices[3 * size_t(v)], out.position);
            // Two floats per vertex; without mapping both coordinates stay 0.
            if (!mesh.mapping.empty()) {
                out.u = mesh.mapping[2 * size_t(v)];
                out.v = mesh.mapping[2 * size_t(v) + 1];
            }
            plan.vertices.push_back(out);
        }
    }
    // The counts above include faces that add_face may refuse, so the plan can still end up
    // without any.
    if (plan.faces.empty()) {
        plan = Model3DSPlan();
        return false;
    }

    for (const auto& light : scene.lights) {
        if (!light.spotlight || light.off)
            continue;
        LightPoint3DS p;
        for (int i = 0; i < 3; ++i) {
            // The product is not clamped: colour 0.75 with multiplier 2 gives 1.5.
            p.colour[i] = light.colour[i] * light.multiplier;
            // Lights take no node matrix, only the scale.
            p.position[i] = light.position[i] * s;
        }
        plan.light_points.push_back(p);
    }
    return true;
}

namespace {

// A map's texture name and, when it scales, moves or turns, its transform. The description is packed, so its
// fields are assigned, never bound.
struct MapDesc {
    char* name = nullptr;
    uint8_t has_transform = 0;
    float matrix[4][4] = {};
};

// Without a file name the result is empty. With unchanged scale, offset and rotation only the name
// is set and the matrix stays all zero, so has_transform must be looked at before the matrix is
// used.
MapDesc MapOf(const Map3DSStruct_TYP& map) {
    MapDesc d;
    if (map.file_name.empty())
        return d;
    d.name = AllocDescString(map.file_name.c_str());
    if (map.u_scale == 1.0f && map.v_scale == 1.0f && map.u_offset == 0 && map.v_offset == 0 &&
        map.rotation == 0)
        return d;
    d.has_transform = 1;
    M4 offsets = Identity();
    // The offset goes into row 2, not row 3, because a two-dimensional texture coordinate is
    // extended to (u, v, 1).
    offsets.m[2][0] = map.u_offset;
    offsets.m[2][1] = map.v_offset;
    const M4 t = Mul(Mul(RotationZ(map.rotation * 3.14159265358979f / 180.0f), offsets),
                     Scaling(map.u_scale, map.v_scale, 1.0f));
    // Rotation comes first, then offset, then scale: without rotation, u 0.25 with offset 0.5 and
    // scale 2 gives (0.25 + 0.5) * 2 = 1.5.
    Store(t, d.matrix);
    return d;
}

} // namespace

// Overwrites desc without freeing anything it held, so names from an earlier use must be dealt
// with by the caller first. The texture names put into it are allocated strings that pass to the
// description.
void Describe3DSMaterial(const Material3DSStruct_TYP& m, MaterialDescStruct_TYP& desc) {
    std::memset(&desc, 0, sizeof desc);
    MaterialColorsStruct_TYP& c = desc.material;
    c.Diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
    c.Ambient =
        m.ambient_given ? ColorValueStruct_TYP{m.ambient[0], m.ambient[1], m.ambient[2], 1.0f} : c.Diffuse;
    c.Specular = {m.specular[0], m.specular[1], m.specular[2], m.specular[3]};

    // A negative value gives the opacity directly, a positive one what is missing from it: -0.3
    // gives 0.3 and 0.3 gives 0.7. Then 1.0 ends at the floor 0.1, and 0.05 gives 0.95, which is
    // raised to 1.
    float a = m.transparency < 0 ? -m.transparency : 1.0f - m.transparency;
    if (a < 0.1f)
        a = 0.1f;
    else if (a > 0.9f)
        a = 1.0f;
    c.Diffuse.a = a;
    // Without its own ambient colour the diffuse one is split: a channel of 1.0 gives ambient 0.3
    // and diffuse 0.7. The copy to ambient must therefore come before the diffuse colour is
    // reduced.
    if (!m.ambient_given) {
        c.Ambient.r *= 0.3f;
        c.Ambient.g *= 0.3f;
        c.Ambient.b *= 0.3f;
        c.Diffuse.r *= 0.7f;
        c.Diffuse.g *= 0.7f;
        c.Diffuse.b *= 0.7f;
    }
    c.Specular.r *= m.shininess_strength;
    c.Specular.g *= m.shininess_strength;
    c.Specular.b *= m.shininess_strength;
    // Grows with the square: shininess 0.5 gives 25 and 1.0 gives 100.
    c.Power = m.shininess * m.shininess * 100.0f;
    // Uses the diffuse colour after the split: a channel of 1.0 reduced to 0.7 with amount 0.5
    // glows with 0.35.
    if (m.self_illumination && m.self_illumination_amount != 0)
        c.Emissive = {m.self_illumination_amount * c.Diffuse.r, m.self_illumination_amount * c.Diffuse.g,
                      m.self_illumination_amount * c.Diffuse.b, 0};
    desc.twoSided = m.two_sided;

    const MapDesc base = MapOf(m.texture), bump = MapOf(m.bump), reflection = MapOf(m.reflection);
    desc.baseTextureName = base.name;
    desc.hasBaseTransform = base.has_transform;
    std::memcpy(desc.baseTransform.matrix, base.matrix, sizeof base.matrix);
    desc.bumpTextureName = bump.name;
    desc.hasBumpTransform = bump.has_transform;
    std::memcpy(desc.bumpTransform.matrix, bump.matrix, sizeof bump.matrix);
    desc.reflectionTextureName = reflection.name;
    desc.hasReflectionTransform = reflection.has_transform;
    std::memcpy(desc.reflectionTransform.matrix, reflection.matrix, sizeof reflection.matrix);
    const float sum = m.reflection.amount + m.texture.amount;
    // The reflection's share of both amounts: 0.25 against a texture amount of 0.75 gives 0.25.
    // When the sum is 0 the value is 0.5, which avoids the division.
    desc.reflectionStrength = sum != 0 ? m.reflection.amount / sum : 0.5f;
    desc.bumpStrength = 1.0f;
    // Set when one file serves as both texture and opacity map; two empty names do not count as a
    // match.
    desc.alphaTest = !m.texture.file_name.empty() && m.texture.file_name == m.opacity.file_name;
    desc.keepColor = m.texture.amount <= 0.5f;
}

} // namespace ZTX
