// Animations from 3D Studio key-frame nodes.

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>

#include "engine/core/result_codes.h"
#include "engine/scene/anim/animation.h"
#include "formats/3ds/keyframe_records.h"

namespace ZTX {

namespace {

// Builds an animation from 3D Studio key-frame nodes, turning frame numbers into seconds at 15
// frames per second. A first pass over the tracks finds the lowest and highest key frame, which
// become the range of a single looping clip over all the nodes. A second pass fills the nodes:
// matrices from the instance, the parent found by id, and up to three tracks made by BuildTrack.
// The result code turns to success only after the last step.
constexpr float k3DSFramesPerSecond = 15.0f;

smath::Mat4 Load(const float (&m)[4][4]) {
    smath::Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][j];
    return r;
}

// Track flags bits 0 and 1: 0 hold, 2 repeat, 1 or 3 cycle.
uint32_t ModeFromFlags(uint16_t flags) {
    // The mask drops the higher bits, so flags 6 repeat just as 2 does.
    switch (flags & 3) {
    case 0:
        return kAnimHold;
    case 2:
        return kAnimRepeat;
    default:
        return kAnimCycle;
    }
}

// The range scan and BuildTrack both ask this, so a track without keys neither widens the clip nor
// gets built.
bool HasKeys(const Track3DSStruct_TYP& t) {
    return t.keyCount != 0 && t.keys && t.values;
}

// Returns null for a track without keys, otherwise a track the caller owns. The default range
// comes from the first and last key as stored, so it relies on keys in frame order: frames 0 and
// 30 give 0 to 2 seconds.
AnimTrack_* BuildTrack(const Track3DSStruct_TYP& src, bool rotation) {
    if (!HasKeys(src))
        return nullptr;
    auto track = std::make_unique<AnimTrack_>();
    track->quaternion = rotation ? 1 : 0;
    track->defaultStart = float(src.keys[0].frame) / k3DSFramesPerSecond;
    track->defaultEnd = float(src.keys[src.keyCount - 1].frame) / k3DSFramesPerSecond;
    track->defaultModeBefore = track->defaultModeAfter = ModeFromFlags(src.flags);
    track->keys.resize(src.keyCount);
    amath::Vec4 previous{0, 0, 0, 1};
    for (uint32_t i = 0; i < src.keyCount; ++i) {
        const KeyHeader3DSStruct_TYP& h = src.keys[i];
        AnimKeyStruct_TYP& k = track->keys[i];
        k = {};
        k.time = float(h.frame) / k3DSFramesPerSecond;
        if (h.flags & 1)
            k.tension = h.tension;
        if (h.flags & 2)
            k.continuity = h.continuity;
        if (h.flags & 4)
            k.bias = h.bias;
        if (rotation) {
            // A rotation key has four floats: the angle, whose sign is flipped below, then the
            // axis.
            const float* v = src.values + size_t(i) * 4;
            smath::Vec3 axis{v[1], v[2], v[3]};
            // A zero axis has no direction to normalise, so the z axis takes its place.
            if (smath::Dot(axis, axis) == 0.0f)
                axis = {0.0f, 0.0f, 1.0f};
            amath::Vec4 q = amath::QuaternionRotationAxis(axis, -v[0]);
            // Source keys turn on from the key before, while the track stores the whole rotation:
            // angles 0.5 and 0.25 about one axis become -0.5 and then -0.75.
            if (i > 0)
                q = amath::QuaternionMultiply(previous, q);
            // Normalising inside the loop keeps rounding errors from growing along the chain of
            // products.
            q = amath::QuaternionNormalize(q);
            k.value = q;
            previous = q;
        } else {
            const float* v = src.values + size_t(i) * 3;
            k.value = {v[0], v[1], v[2], 0.0f};
        }
    }
    return track.release();
}

} // namespace

// Made from the default constructor first, so a build that throws still deletes the tracks it made.
Animation_::Animation_(const KeyNode3DSStruct_TYP* nodeList, uint32_t nodeCount, const int32_t* idTable,
                       uint32_t idLength, int32_t* result)
    : Animation_() {
    // Failure is stored first, so the early returns below need only leave.
    if (result)
        *result = kEFail;
    if (!nodeList || nodeCount == 0)
        return;
    uint32_t lo = std::numeric_limits<uint32_t>::max(), hi = 0;
    bool anyKey = false;
    for (uint32_t n = 0; n < nodeCount; ++n)
        for (const Track3DSStruct_TYP* t :
             {&nodeList[n].position, &nodeList[n].rotation, &nodeList[n].scale}) {
            if (!HasKeys(*t))
                continue;
            for (uint32_t i = 0; i < t->keyCount; ++i) {
                lo = std::min(lo, t->keys[i].frame);
                hi = std::max(hi, t->keys[i].frame);
            }
            anyKey = true;
        }
    // Without a key, lo and hi still hold their starting values and give no usable range.
    if (!anyKey)
        return;

    // Sized once, before any address is taken: clip.firstNode and the parent pointers point into
    // this vector and would dangle if it grew.
    nodes.resize(nodeCount);
    AnimClipStruct_TYP clip;
    clip.name = "3DS-Animation";
    clip.start = float(lo) / k3DSFramesPerSecond;
    clip.end = float(hi) / k3DSFramesPerSecond;
    clip.loop = 1;
    clip.firstNode = nodes.data();
    clip.nodeCount = nodeCount;
    clips.push_back(std::move(clip));

    std::unordered_map<int16_t, uint32_t> byId; // the first node with each id
    // Filled before any node is linked, so a child may come ahead of its parent in the list.
    for (uint32_t n = 0; n < nodeCount; ++n)
        byId.emplace(nodeList[n].nodeId, n);
    for (uint32_t n = 0; n < nodeCount; ++n) {
        const KeyNode3DSStruct_TYP& src = nodeList[n];
        AnimNodeStruct_TYP& node = nodes[n];
        if (const Instance3DSStruct_TYP* inst = src.instance) {
            smath::Mat4 inverse = smath::Identity();
            smath::Inverse(Load(inst->world), inverse, nullptr);
            node.a = smath::Multiply(inverse, Load(inst->inverseLocal));
            node.b = Load(inst->unitScale);
            std::copy(inst->pivot, inst->pivot + 3, node.pivot);
        }
        // An id of -1, or one that no node has, sets no parent.
        if (src.parentId != -1) {
            auto it = byId.find(src.parentId);
            if (it != byId.end())
                node.parent = &nodes[it->second];
        }
        node.position = BuildTrack(src.position, false);
        node.rotation = BuildTrack(src.rotation, true);
        node.scale = BuildTrack(src.scale, false);
    }
    FinishBuild();
    if (idTable) {
        nodeIdTable.assign(idTable, idTable + idLength);
        // With 3 nodes the entries 0, 5, -2 become 0, -1, -1.
        for (int32_t& e : nodeIdTable)
            if (e < 0 || uint32_t(e) >= nodeCount)
                e = -1;
    }
    if (result)
        *result = kOk;
}

} // namespace ZTX
