// 3D Studio chunk tree to plain records. Every chunk is read through a reader bounded by its parent: a header
// that does not fit, a length below the header's six bytes or a length past the parent's end ends the walk of
// that level. The tree has a fixed shape (file, main, editor or key-frame data, object, mesh, faces), so the
// walk never nests deeper than the chunk kinds it knows.

#include "formats/3ds/scene_3ds.h"

#include <algorithm>
#include <cstring>

#include "formats/common/byte_reader.h"

namespace ZTX {

namespace {

using vi::fmt::ByteReader;

// Turns the bytes of a 3D Studio file into the scene's meshes, lights, materials and key-frame
// nodes. Read3DS empties the scene, walks the top chunks and passes each section to ReadEditor or
// ReadKeyframes, which append to the scene's vectors in file order. Below them, one reader per
// chunk kind takes its ByteReader by value and loops on NextChunk, skipping ids it doesn't know;
// data that doesn't fit mostly leaves the default in place. BindNodes must run last, because nodes
// hold raw pointers into the parallel node_data vector, which is still growing during the walk.
constexpr uint16_t kMain = 0x4D4D, kMainAlt = 0xC23D, kEditor = 0x3D3D, kKeyframes = 0xB000;
constexpr uint16_t kMasterScale = 0x0100, kObject = 0x4000, kMaterial = 0xAFFF;
constexpr uint16_t kNoShadow = 0x4012, kMesh = 0x4100, kLight = 0x4600;
constexpr uint16_t kVertices = 0x4110, kFaces = 0x4120, kFaceMaterial = 0x4130, kSmoothing = 0x4150,
                   kMapping = 0x4140, kLocal = 0x4160;
constexpr uint16_t kColourF = 0x0010, kColourB = 0x0011, kColourB2 = 0x0012, kColourF2 = 0x0013,
                   kPercent = 0x0030;
constexpr uint16_t kSpot = 0x4610, kLightOff = 0x4620, kMultiplier = 0x465B;
constexpr uint16_t kObjectNode = 0xB002, kSpotNode = 0xB007, kNodeHeader = 0xB010, kInstanceName = 0xB011,
                   kPivot = 0xB013, kPosTrack = 0xB020, kRotTrack = 0xB021, kScaleTrack = 0xB022,
                   kColourTrack = 0xB025, kNodeId = 0xB030;

// Longest names accepted, not counting the terminator: an object name of 10 characters passes, one
// of 11 does not. What happens past the limit differs: an object or a material group is dropped
// whole, while a material, map or node is kept and just doesn't take that name.
constexpr size_t kObjectNameMax = 10, kMaterialNameMax = 16, kMapNameMax = 12, kNodeNameMax = 10;
constexpr uint32_t kMaxKeys = 0xFFFF;

// The next chunk of a level, or false at the level's end.
bool NextChunk(ByteReader& level, uint16_t& id, ByteReader& body) {
    uint32_t length = 0;
    if (!level.has(6))
        return false;
    level.u16(id);
    level.u32(length);
    // The stored length includes the six header bytes. With 14 bytes left after the header, a
    // length of 20 gives a 14-byte body and 21 ends the level. Testing for less than 6 first keeps
    // length - 6 from wrapping around.
    if (length < 6 || length - 6 > level.remaining())
        return false;
    return level.sub(length - 6, body);
}

// A zero-terminated name inside the chunk; false when the chunk has no terminator.
bool ReadName(ByteReader& r, std::string& out) {
    const uint8_t* p = r.cursor();
    // The search stops at the chunk's end, so an unterminated name can't run into the next chunk.
    const void* end = std::memchr(p, 0, r.remaining());
    if (!end)
        return false;
    size_t n = static_cast<const uint8_t*>(end) - p;
    out.assign(reinterpret_cast<const char*>(p), n);
    // Moves past the terminator too, so the fields or sub-chunks after the name start at the
    // cursor.
    return r.skip(n + 1);
}

// All or nothing: the size of all n floats is tested before the first is written, so on false the
// caller's array still holds its defaults. Several callers ignore the result and rely on this.
bool ReadFloats(ByteReader& r, float* out, size_t n) {
    if (!r.has(4 * n))
        return false;
    for (size_t i = 0; i < n; ++i)
        r.f32(out[i]);
    return true;
}

// Colour sub-chunks: the last one read wins.
void ReadColour(ByteReader r, float* rgb) {
    uint16_t id = 0;
    ByteReader c;
    while (NextChunk(r, id, c)) {
        // Colours come as three floats, taken as they are, or as three bytes scaled to 0..1, so 51
        // becomes 0.2. When no sub-chunk is readable, rgb keeps what the caller put there.
        if (id == kColourF || id == kColourF2) {
            float v[3];
            if (ReadFloats(c, v, 3))
                std::copy(v, v + 3, rgb);
        } else if (id == kColourB || id == kColourB2) {
            uint8_t v[3];
            if (c.bytes(v, 3))
                for (int i = 0; i < 3; ++i)
                    rgb[i] = v[i] / 255.0f;
        }
    }
}

// Takes a percentage stored as a signed 16-bit integer in a sub-chunk: 50 becomes 0.5. The result
// isn't clamped, a later sub-chunk replaces an earlier one, and out is left alone when none is
// found.
void ReadPercent(ByteReader r, float& out) {
    uint16_t id = 0;
    ByteReader c;
    while (NextChunk(r, id, c)) {
        int16_t v;
        if (id == kPercent && c.i16(v))
            out = v * 0.01f;
    }
}

// Fills one map slot of a material; ReadMaterial uses it for all four. Fields whose chunks are
// absent keep the values the map had on entry.
void ReadMap(ByteReader r, Map3DSStruct_TYP& map) {
    uint16_t id = 0;
    ByteReader c;
    while (NextChunk(r, id, c)) {
        float f;
        switch (id) {
        case kPercent: {
            int16_t v;
            if (c.i16(v))
                map.amount = v * 0.01f;
            break;
        }
        case 0xA300: {
            std::string name;
            if (ReadName(c, name) && name.size() <= kMapNameMax)
                map.file_name = name;
            break;
        }
        case 0xA351:
            c.i16(map.tiling);
            break;
        case 0xA354:
        case 0xA356:
        case 0xA358:
        case 0xA35A:
        case 0xA35C:
            // The conditional picks the field to assign, not a value. Its last branch needs no
            // test, since 0xA35C is the one id left among these cases; a new case label here would
            // need its own branch or it would land in rotation.
            if (c.f32(f))
                (id == 0xA354   ? map.u_scale
                 : id == 0xA356 ? map.v_scale
                 : id == 0xA358 ? map.u_offset
                 : id == 0xA35A ? map.v_offset
                                : map.rotation) = f;
            break;
        default:
            break;
        }
    }
}

// Returns a material whatever the chunk holds, so even an empty one takes a place in the scene's
// list.
Material3DSStruct_TYP ReadMaterial(ByteReader r) {
    Material3DSStruct_TYP m;
    uint16_t id = 0;
    ByteReader c;
    while (NextChunk(r, id, c)) {
        switch (id) {
        case 0xA000: {
            std::string name;
            if (ReadName(c, name) && name.size() <= kMaterialNameMax)
                m.name = name;
            break;
        }
        case 0xA010:
            // Set by the chunk's presence alone, even when no colour inside it can be read.
            m.ambient_given = 1;
            ReadColour(c, m.ambient);
            break;
        case 0xA020:
            ReadColour(c, m.diffuse);
            break;
        case 0xA030:
            ReadColour(c, m.specular);
            break;
        case 0xA040:
            ReadPercent(c, m.shininess);
            break;
        case 0xA041:
            ReadPercent(c, m.shininess_strength);
            break;
        case 0xA050:
            ReadPercent(c, m.transparency);
            break;
        // For this flag and two_sided the chunk being there is the whole message; its body isn't
        // read.
        case 0xA080:
            m.self_illumination = 1;
            break;
        case 0xA081:
            m.two_sided = 1;
            break;
        case 0xA084:
            ReadPercent(c, m.self_illumination_amount);
            break;
        case 0xA200:
            ReadMap(c, m.texture);
            break;
        case 0xA210:
            ReadMap(c, m.opacity);
            break;
        case 0xA220:
            ReadMap(c, m.reflection);
            break;
        case 0xA230:
            ReadMap(c, m.bump);
            break;
        default:
            break;
        }
    }
    return m;
}

// A material group; false drops it (long name, no faces, a count past the chunk).
bool ReadGroup(ByteReader c, MaterialGroup3DSStruct_TYP& g) {
    uint16_t n;
    // The tests run in file order, since each read moves the cursor: name, count, then room for
    // two bytes per face index. On false, g may already hold the name, so callers must throw it
    // away.
    if (!ReadName(c, g.name) || g.name.size() > kMaterialNameMax || !c.u16(n) || n == 0 ||
        !c.has(2 * size_t(n)))
        return false;
    g.faces.resize(n);
    for (auto& f : g.faces)
        c.u16(f);
    return true;
}

// Faces, then their groups and smoothing.
bool ReadFaces(ByteReader c, Mesh3DSStruct_TYP& mesh) {
    uint16_t n;
    // A face takes eight bytes: three corner indices and its flags. Failing here leaves mesh.faces
    // untouched. A count of 0 is accepted, and ReadMesh then refuses the mesh for having no faces.
    if (!c.u16(n) || !c.has(8 * size_t(n)))
        return false;
    mesh.faces.resize(n);
    for (auto& f : mesh.faces) {
        c.u16(f.a);
        c.u16(f.b);
        c.u16(f.c);
        c.u16(f.flags);
    }
    uint16_t id = 0;
    ByteReader s, smoothing;
    bool has_smoothing = false;
    while (NextChunk(c, id, s)) {
        if (id == kFaceMaterial) {
            MaterialGroup3DSStruct_TYP g;
            if (ReadGroup(s, g))
                mesh.groups.push_back(std::move(g));
        } else if (id == kSmoothing) {
            // The last one counts; it is read once, after the walk, however many the faces carry.
            smoothing = s;
            has_smoothing = true;
        }
    }
    if (has_smoothing) {
        // Sized to the faces whatever the chunk holds, which CheckIndices relies on when it moves
        // both arrays together. If the data is short, the faces after the point where it ran out
        // stay at 0: with 24 bytes for 10 faces, six values are read.
        mesh.smoothing.assign(mesh.faces.size(), 0);
        for (auto& v : mesh.smoothing)
            if (!smoothing.u32(v))
                break;
    }
    return true;
}

// Drops faces whose corners lie outside the vertices and group entries outside the faces; group entries are
// renumbered to the kept faces, and a group left without faces is dropped.
void CheckIndices(Mesh3DSStruct_TYP& mesh) {
    const uint32_t vertex_count = mesh.VertexCount();
    // Old face index to new one, -1 for a dropped face. If face 1 of four is bad, this becomes 0,
    // -1, 1, 2; a group listing 1, 2, 3 ends up as 1, 2, and a group listing just 1 is removed.
    std::vector<int32_t> new_index(mesh.faces.size(), -1);
    size_t kept = 0;
    for (size_t i = 0; i < mesh.faces.size(); ++i) {
        const Face3DSStruct_TYP f = mesh.faces[i];
        if (f.a >= vertex_count || f.b >= vertex_count || f.c >= vertex_count)
            continue;
        new_index[i] = int32_t(kept);
        // Compacting in place works because kept never exceeds i, so no face is overwritten before
        // it has been looked at. Smoothing must shift in the same step to stay matched to its
        // face.
        mesh.faces[kept] = f;
        if (!mesh.smoothing.empty())
            mesh.smoothing[kept] = mesh.smoothing[i];
        ++kept;
    }
    mesh.faces.resize(kept);
    if (!mesh.smoothing.empty())
        mesh.smoothing.resize(kept);
    for (auto& g : mesh.groups) {
        size_t n = 0;
        for (uint16_t f : g.faces)
            if (f < new_index.size() && new_index[f] >= 0)
                g.faces[n++] = uint16_t(new_index[f]);
        g.faces.resize(n);
    }
    std::erase_if(mesh.groups, [](const MaterialGroup3DSStruct_TYP& g) { return g.faces.empty(); });
}

// A mesh with both vertices and faces, or false.
bool ReadMesh(ByteReader r, Mesh3DSStruct_TYP& mesh) {
    bool have_vertices = false, have_faces = false, have_mapping = false;
    std::vector<float> mapping;
    uint16_t id = 0;
    ByteReader c;
    while (NextChunk(r, id, c)) {
        uint16_t n;
        switch (id) {
        case kVertices:
            // The first vertex chunk counts, even if it proves unreadable, because the flag is set
            // before the size test. Faces and mapping follow the same rule.
            if (have_vertices)
                break;
            have_vertices = true;
            if (c.u16(n) && c.has(12 * size_t(n))) {
                mesh.vertices.resize(3 * size_t(n));
                ReadFloats(c, mesh.vertices.data(), mesh.vertices.size());
            }
            break;
        case kFaces:
            if (have_faces)
                break;
            have_faces = true;
            if (!ReadFaces(c, mesh))
                mesh.faces.clear();
            break;
        // Material groups are accepted directly under the mesh as well as under its faces. They
        // may come before the faces, so their indices can't be checked until CheckIndices.
        case kFaceMaterial: {
            MaterialGroup3DSStruct_TYP g;
            if (ReadGroup(c, g))
                mesh.groups.push_back(std::move(g));
            break;
        }
        case kMapping:
            if (have_mapping)
                break;
            have_mapping = true;
            if (c.u16(n) && n != 0 && c.has(8 * size_t(n))) {
                mapping.resize(2 * size_t(n));
                ReadFloats(c, mapping.data(), mapping.size());
                // Flips v, the odd entries of the u, v pairs: 0.25 becomes 0.75.
                for (size_t i = 1; i < mapping.size(); i += 2)
                    mapping[i] = 1.0f - mapping[i];
            }
            break;
        case kLocal:
            ReadFloats(c, mesh.local, 12);
            break;
        default:
            break;
        }
    }
    // Mapping coordinates count only when they match the vertices, whichever came first.
    if (mapping.size() / 2 == mesh.vertices.size() / 3)
        mesh.mapping = std::move(mapping);
    // Has to follow the whole walk, when vertices, faces and groups are all in, and precede the
    // test below, so that a mesh whose faces were all dropped is refused.
    CheckIndices(mesh);
    return !mesh.vertices.empty() && !mesh.faces.empty();
}

// The position is mandatory and sits ahead of the sub-chunks; without it the light is dropped.
// Everything else is optional.
bool ReadLight(ByteReader r, Light3DSStruct_TYP& light) {
    if (!ReadFloats(r, light.position, 3))
        return false;
    uint16_t id = 0;
    ByteReader c;
    while (NextChunk(r, id, c)) {
        float v[3];
        switch (id) {
        case kColourF:
            if (ReadFloats(c, v, 3)) {
                std::copy(v, v + 3, light.colour);
                light.colour[3] = 1.0f;
            }
            break;
        case kSpot:
            if (ReadFloats(c, v, 3)) {
                std::copy(v, v + 3, light.target);
                // Becomes a spotlight only once its target has been read in full.
                light.spotlight = true;
            }
            break;
        case kLightOff:
            light.off = 1;
            break;
        case kMultiplier:
            c.f32(light.multiplier);
            break;
        default:
            break;
        }
    }
    return true;
}

void ReadObject(ByteReader r, Scene3DSStruct_TYP& scene) {
    std::string name;
    if (!ReadName(r, name) || name.size() > kObjectNameMax)
        return;
    // Remembers where this object's meshes begin. The no-shadow chunk can come before or after a
    // mesh, so the mark is applied after the walk, and to these meshes alone.
    const size_t first_mesh = scene.meshes.size();
    bool no_shadow = false;
    uint16_t id = 0;
    ByteReader c;
    while (NextChunk(r, id, c)) {
        if (id == kMesh) {
            Mesh3DSStruct_TYP mesh;
            mesh.name = name;
            if (ReadMesh(c, mesh))
                scene.meshes.push_back(std::move(mesh));
        } else if (id == kLight) {
            Light3DSStruct_TYP light;
            light.name = name;
            if (ReadLight(c, light))
                scene.lights.push_back(std::move(light));
        } else if (id == kNoShadow) {
            no_shadow = true;
        }
    }
    if (no_shadow)
        for (size_t i = first_mesh; i < scene.meshes.size(); ++i)
            scene.meshes[i].casts_no_shadow = 1;
}

void ReadEditor(ByteReader r, Scene3DSStruct_TYP& scene) {
    uint16_t id = 0;
    ByteReader c;
    while (NextChunk(r, id, c)) {
        if (id == kMasterScale)
            c.f32(scene.master_scale);
        else if (id == kObject)
            ReadObject(c, scene);
        else if (id == kMaterial)
            scene.materials.push_back(ReadMaterial(c));
    }
}

// One track. Keys that do not fit end it; the count is what was read. Counts above 0xFFFF are taken as 0.
void ReadTrack(ByteReader c, size_t width, uint16_t& flags, std::vector<KeyHeader3DSStruct_TYP>& keys,
               std::vector<float>& values) {
    keys.clear();
    values.clear();
    uint32_t count;
    if (!c.u16(flags) || !c.skip(8) || !c.u32(count) || count > kMaxKeys)
        return;
    // The file's count is not enough to size the memory: a key takes at least 6 bytes plus its
    // values, so 18 for width 3 and 22 for width 4. A count of 65535 with 180 bytes left reserves
    // 10 keys of width 3.
    keys.reserve(std::min<size_t>(count, c.remaining() / (6 + 4 * width)));
    for (uint32_t k = 0; k < count; ++k) {
        KeyHeader3DSStruct_TYP h{};
        float* const extra[5] = {&h.tension, &h.continuity, &h.bias, &h.easeTo, &h.easeFrom};
        if (!c.u32(h.frame) || !c.u16(h.flags))
            break;
        bool fits = true;
        // The optional floats are stored in bit order, and just those whose flag is set. Flags 0x5
        // mean two floats follow, tension and then bias; the others stay 0.
        for (int bit = 0; bit < 5 && fits; ++bit)
            if (h.flags & (1u << bit))
                fits = c.f32(*extra[bit]);
        float v[4];
        if (!fits || !ReadFloats(c, v, width))
            break;
        // Key and values are added together, after both were read in full, so values always holds
        // width floats per key. StartKey's result times width is therefore a valid offset.
        keys.push_back(h);
        values.insert(values.end(), v, v + width);
    }
}

// Index of the key with the lowest frame (the first on ties); keys must not be empty.
size_t StartKey(const std::vector<KeyHeader3DSStruct_TYP>& keys) {
    size_t best = 0;
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].frame < keys[best].frame)
            best = i;
    return best;
}

// An overlong name is ignored, yet the parent behind it is still read. The parent sits after two
// flag words and keeps the caller's default when the chunk ends too early.
bool ReadNodeHeader(ByteReader c, std::string& name, int16_t& parent) {
    std::string n;
    uint16_t flags1, flags2;
    if (!ReadName(c, n))
        return false;
    if (n.size() <= kNodeNameMax)
        name = n;
    if (c.u16(flags1) && c.u16(flags2))
        c.i16(parent);
    return true;
}

void ReadObjectNode(ByteReader r, Scene3DSStruct_TYP& scene, int16_t default_id) {
    KeyNode3DSStruct_TYP node{};
    KeyNodeData3DS data;
    // Defaults that zeroing can't give: no parent, a z axis for the zero angle, and a scale of 1.
    // A node without keys thus starts unrotated and unscaled.
    node.parentId = -1;
    node.nodeId = default_id;
    node.startRotation[3] = 1.0f;
    std::fill(node.startScale, node.startScale + 3, 1.0f);
    Track3DSStruct_TYP* const tracks[3] = {&node.position, &node.rotation, &node.scale};
    uint16_t id = 0;
    ByteReader c;
    while (NextChunk(r, id, c)) {
        switch (id) {
        case kNodeHeader:
            ReadNodeHeader(c, data.name, node.parentId);
            break;
        case kInstanceName: {
            std::string n;
            if (ReadName(c, n) && n.size() <= kNodeNameMax)
                data.instance_name = n;
            break;
        }
        case kPivot:
            ReadFloats(c, node.pivot, 3);
            break;
        case kPosTrack:
        case kRotTrack:
        case kScaleTrack: {
            // The three track ids are consecutive, giving 0 for position, 1 for rotation and 2 for
            // scale. tracks, starts, data.keys and BindNodes all use this order, and index 1 is
            // the one with four floats a key.
            const int t = id - kPosTrack;
            ReadTrack(c, t == 1 ? 4 : 3, tracks[t]->flags, data.keys[t], data.values[t]);
            break;
        }
        case kNodeId:
            c.i16(node.nodeId);
            break;
        default:
            break;
        }
    }
    // A rotation about no axis turns about z.
    auto& rot = data.values[1];
    // Must come before the start values are copied, so that the start rotation gets the repaired
    // axis too: a key of 0.5, 0, 0, 0 becomes 0.5, 0, 0, 1.
    for (size_t i = 0; i + 3 < rot.size(); i += 4)
        if (rot[i + 1] == 0 && rot[i + 2] == 0 && rot[i + 3] == 0)
            rot[i + 3] = 1.0f;
    float* const starts[3] = {node.startPosition, node.startRotation, node.startScale};
    for (int t = 0; t < 3; ++t) {
        if (data.keys[t].empty())
            continue;
        const size_t width = t == 1 ? 4 : 3;
        // The start value comes from the earliest key, not the first stored. With frames 10, 0, 5
        // the key is 1, and for a rotation floats 4 to 7 are copied.
        const size_t k = StartKey(data.keys[t]);
        std::copy_n(data.values[t].begin() + k * width, width, starts[t]);
    }
    // Both vectors grow together, so entry i of one belongs to entry i of the other. The node's
    // names and track pointers are still null here.
    scene.nodes.push_back(node);
    scene.node_data.push_back(std::move(data));
}

// Keeps just the start position and colour of a spot node; its tracks are read into local vectors
// and discarded. Its default id counts the spot nodes alone, separately from the object nodes.
void ReadSpotNode(ByteReader r, Scene3DSStruct_TYP& scene) {
    SpotNode3DSStruct_TYP node;
    node.node_id = int16_t(scene.spot_nodes.size());
    uint16_t id = 0;
    ByteReader c;
    while (NextChunk(r, id, c)) {
        if (id == kNodeHeader) {
            ReadNodeHeader(c, node.name, node.parent_id);
        } else if (id == kPosTrack || id == kColourTrack) {
            uint16_t flags;
            std::vector<KeyHeader3DSStruct_TYP> keys;
            std::vector<float> values;
            ReadTrack(c, 3, flags, keys, values);
            if (!keys.empty())
                std::copy_n(values.begin() + 3 * StartKey(keys), 3,
                            id == kPosTrack ? node.position : node.colour);
        } else if (id == kNodeId) {
            c.i16(node.node_id);
        }
    }
    scene.spot_nodes.push_back(std::move(node));
}

// An object node's default id is its position among the object nodes, used unless the node carries
// an id chunk of its own.
void ReadKeyframes(ByteReader r, Scene3DSStruct_TYP& scene) {
    uint16_t id = 0;
    ByteReader c;
    while (NextChunk(r, id, c)) {
        if (id == kObjectNode)
            ReadObjectNode(c, scene, int16_t(scene.nodes.size()));
        else if (id == kSpotNode)
            ReadSpotNode(c, scene);
    }
}

// Shared by both levels of Read3DS, so a section is handled alike inside the main chunk and
// directly at the top of the file.
void ReadSection(uint16_t id, ByteReader c, Scene3DSStruct_TYP& scene) {
    if (id == kEditor)
        ReadEditor(c, scene);
    else if (id == kKeyframes)
        ReadKeyframes(c, scene);
}

// Points every node's names and tracks at its data.
void BindNodes(Scene3DSStruct_TYP& scene) {
    // Nothing may be added to node_data after this: growth would move the strings and leave the
    // name pointers dangling. A track without keys gets null pointers and a count of 0.
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        KeyNode3DSStruct_TYP& n = scene.nodes[i];
        KeyNodeData3DS& d = scene.node_data[i];
        n.name = d.name.c_str();
        n.instanceName = d.instance_name.c_str();
        Track3DSStruct_TYP* const tracks[3] = {&n.position, &n.rotation, &n.scale};
        for (int t = 0; t < 3; ++t) {
            tracks[t]->keyCount = uint32_t(d.keys[t].size());
            tracks[t]->keys = d.keys[t].empty() ? nullptr : d.keys[t].data();
            tracks[t]->values = d.values[t].empty() ? nullptr : d.values[t].data();
        }
        n.instance = nullptr;
    }
}

} // namespace

// A quick look at the first header, which needs six bytes. The stored length may be below the
// size, so trailing bytes are allowed: 100 bytes with a length of 90 pass, a length of 120 fails.
// The contents aren't examined, so Read3DS can still return false.
bool Is3DSFile(const void* bytes, uint32_t size) {
    if (!bytes || size <= 5)
        return false;
    ByteReader r(bytes, size);
    uint16_t id = 0;
    uint32_t length = 0;
    r.u16(id);
    r.u32(length);
    return (id == kMain || id == kMainAlt) && size >= length;
}

// Whatever the scene held is released first, even when bytes is null. On false the scene is empty.
bool Read3DS(const void* bytes, uint32_t size, Scene3DSStruct_TYP& scene) {
    Free3DSScene(scene);
    if (!bytes)
        return false;
    ByteReader top(bytes, size);
    uint16_t id = 0;
    ByteReader c;
    while (NextChunk(top, id, c)) {
        if (id == kMain || id == kMainAlt) {
            uint16_t sub_id;
            ByteReader s;
            while (NextChunk(c, sub_id, s))
                ReadSection(sub_id, s, scene);
        } else {
            ReadSection(id, c, scene);
        }
    }
    // At least one usable mesh is required; lights, materials or nodes alone count as failure, and
    // what was gathered of them is released.
    if (scene.meshes.empty()) {
        Free3DSScene(scene);
        return false;
    }
    BindNodes(scene);
    return true;
}

// Resets to a default scene, which also destroys the strings and arrays the nodes point into.
// Pointers to its nodes or copies of their track pointers must not be used afterwards. Calling it
// on an empty scene does no harm.
void Free3DSScene(Scene3DSStruct_TYP& scene) {
    scene = Scene3DSStruct_TYP();
}

} // namespace ZTX
