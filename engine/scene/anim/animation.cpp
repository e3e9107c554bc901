// Node matrices of a key-frame animation, the steps every builder shares, and destruction.

#include "engine/scene/anim/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/result_codes.h"

namespace ZTX {

namespace {

bool TrackMoves(const AnimTrack_* t) {
    return t && t->keys.size() > 1;
}

// Keys without a usable time are dropped and the rest ordered by time; a track left without keys is
// deleted. A range that is not finite becomes the range of the keys.
void SettleTrack(AnimTrack_*& track) {
    if (!track)
        return;
    auto& keys = track->keys;
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [](const AnimKeyStruct_TYP& k) { return !std::isfinite(k.time); }),
               keys.end());
    if (keys.empty()) {
        delete track;
        track = nullptr;
        return;
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const AnimKeyStruct_TYP& a, const AnimKeyStruct_TYP& b) { return a.time < b.time; });
    if (!std::isfinite(track->defaultStart) || !std::isfinite(track->defaultEnd)) {
        track->defaultStart = keys.front().time;
        track->defaultEnd = keys.back().time;
    }
    track->start = track->defaultStart;
    track->end = track->defaultEnd;
    track->modeBefore = track->defaultModeBefore;
    track->modeAfter = track->defaultModeAfter;
    track->Prepare();
}

} // namespace

Animation_::~Animation_() {
    for (AnimNodeStruct_TYP& n : nodes) {
        delete n.position;
        delete n.scale;
        delete n.rotation;
    }
}

AnimNodeStruct_TYP* Animation_::NodeForId(int32_t id) const {
    if (id < 0 || size_t(id) >= nodeIdTable.size())
        return nullptr;
    int32_t index = nodeIdTable[size_t(id)];
    if (index < 0 || size_t(index) >= nodes.size())
        return nullptr;
    return const_cast<AnimNodeStruct_TYP*>(&nodes[size_t(index)]);
}

void Animation_::ComputeNode(AnimNodeStruct_TYP& node, const AnimClipStruct_TYP* clip, float t) {
    node.cachedTime = t;
    if (clip != node.cachedClip) {
        node.cachedClip = clip;
        for (AnimTrack_* track : {node.position, node.rotation, node.scale})
            if (track)
                track->SetClipRange(clip);
    }
    smath::Mat4 m = smath::Identity();
    if (node.position) {
        amath::Vec4 p = node.position->Evaluate(t);
        m = amath::Translation(p.x, p.y, p.z);
    }
    if (node.rotation)
        m = smath::Multiply(amath::RotationQuaternion(node.rotation->Evaluate(t)), m);
    if (node.scale) {
        amath::Vec4 s = node.scale->Evaluate(t);
        m = smath::Multiply(amath::Scaling(s.x, s.y, s.z), m);
    }
    smath::Mat4 w = smath::Multiply(amath::Translation(-node.pivot[0], -node.pivot[1], -node.pivot[2]), m);
    if (node.parent) {
        w = smath::Multiply(w, node.parent->animated);
        m = smath::Multiply(m, node.parent->animated);
    }
    node.world = smath::Multiply(smath::Multiply(node.a, w), node.b);
    node.animated = m;
}

void Animation_::UpdateResolved(AnimNodeStruct_TYP* node, const AnimClipStruct_TYP* clip, float t) {
    // The out-of-date part of the chain, evaluated from the topmost ancestor down. The chain has no cycles
    // (FinishBuild), so it is at most the node count long.
    std::vector<AnimNodeStruct_TYP*> chain;
    for (AnimNodeStruct_TYP* n = node; n && !n->isStatic && (n->cachedClip != clip || n->cachedTime != t);
         n = n->parent)
        chain.push_back(n);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        ComputeNode(**it, clip, t);
}

void Animation_::UpdateNodeMatrix(AnimNodeStruct_TYP* node, const AnimClipStruct_TYP* clip, float t,
                                  const smath::Mat4** world) {
    if (!node)
        return;
    // A reversed clip reverses the time once, for the node and its ancestors alike.
    if (clip && clip->reverse)
        t = clip->end - (t - clip->start);
    UpdateResolved(node, clip, t);
    if (world)
        *world = &node->world;
}

void Animation_::EvaluateNode(AnimNodeStruct_TYP* node, const AnimClipStruct_TYP* clip, float t,
                              const smath::Mat4** world) {
    UpdateNodeMatrix(node, clip, t, world);
}

void Animation_::FinishBuild() {
    const size_t count = nodes.size();
    for (AnimNodeStruct_TYP& n : nodes) {
        SettleTrack(n.position);
        SettleTrack(n.scale);
        SettleTrack(n.rotation);
    }

    // A parent link that closes a cycle is dropped.
    std::vector<uint8_t> state(count, 0); // 0 unseen, 1 on the current walk, 2 done
    std::vector<size_t> walk;
    auto indexOf = [&](const AnimNodeStruct_TYP* n) { return size_t(n - nodes.data()); };
    for (size_t i = 0; i < count; ++i) {
        walk.clear();
        AnimNodeStruct_TYP* n = &nodes[i];
        while (n && state[indexOf(n)] == 0) {
            state[indexOf(n)] = 1;
            walk.push_back(indexOf(n));
            n = n->parent;
        }
        if (n && state[indexOf(n)] == 1)
            nodes[walk.back()].parent = nullptr;
        for (size_t w : walk)
            state[w] = 2;
    }

    // Static chains: no track of the node or of an ancestor has two or more keys.
    std::vector<int8_t> chainStatic(count, -1);
    for (size_t i = 0; i < count; ++i) {
        walk.clear();
        size_t j = i;
        while (chainStatic[j] < 0) {
            walk.push_back(j);
            const AnimNodeStruct_TYP& n = nodes[j];
            if (TrackMoves(n.position) || TrackMoves(n.scale) || TrackMoves(n.rotation)) {
                chainStatic[j] = 0;
                break;
            }
            if (!n.parent) {
                chainStatic[j] = 1;
                break;
            }
            j = indexOf(n.parent);
        }
        int8_t v = chainStatic[j];
        for (size_t w : walk)
            if (chainStatic[w] < 0)
                chainStatic[w] = v;
    }
    for (size_t i = 0; i < count; ++i)
        if (chainStatic[i] == 1)
            UpdateResolved(&nodes[i], nullptr, 0.0f);
    for (size_t i = 0; i < count; ++i)
        if (chainStatic[i] == 1)
            nodes[i].isStatic = 1;
}

int32_t ReleaseAnimation(Animation_** animation) {
    if (animation && *animation) {
        (*animation)->Release();
        *animation = nullptr;
    }
    return kOk;
}

} // namespace ZTX
