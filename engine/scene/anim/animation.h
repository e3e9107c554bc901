#pragma once
// Key-frame animation of a node hierarchy: tracks of Kochanek-Bartels keys (position, rotation, scale) per
// node, clips, and the table that maps a subset's node id to a node. Windows-free.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/anim/anim_math.h"

namespace ZTX {

// Out-of-range modes of a track or clip; other values behave like hold.
enum AnimMode : uint32_t {
    kAnimHold = 0,
    kAnimRepeat = 1,
    kAnimCycle = 2,
    kAnimPingPong = 3,
    kAnimLinear = 4,
    kAnimRepeatOffset = 5,
};

constexpr float kAnimDefaultFramesPerSecond = 15.0f;

struct AnimKeyStruct_TYP {
    amath::Vec4 value;
    float time;
    amath::Vec4 inTangent;
    amath::Vec4 outTangent;
    float tension, continuity, bias;
    uint8_t hasTangents; // 1: the tangents are final
};

struct AnimClipStruct_TYP;
struct KeyNode3DSStruct_TYP;

class AnimTrack_ {
  public:
    // Key index for time t over keys sorted by time.
    uint32_t FindKey(float t) const;
    // Tangents of the keys that have none, the wrap tangents, the values at start and end.
    void Prepare();
    // The clip's range and modes, or the defaults without a clip.
    void SetClipRange(const AnimClipStruct_TYP* clip);
    amath::Vec4 Evaluate(float t) const;

    std::vector<AnimKeyStruct_TYP> keys; // never empty in a built animation
    uint8_t quaternion = 0;
    float start = 0.0f, end = 0.0f;
    float defaultStart = 0.0f, defaultEnd = 0.0f;
    uint32_t modeBefore = 0, modeAfter = 0;
    uint32_t defaultModeBefore = 0, defaultModeAfter = 0;
    amath::Vec4 valueAtStart{}, valueAtEnd{};
    amath::Vec4 firstIn{}, firstOut{}, lastIn{}, lastOut{}; // wrap tangents

  private:
    void SetRange(float s, float e, uint32_t before, uint32_t after);
};

struct AnimNodeStruct_TYP {
    uint8_t isStatic = 0;
    smath::Mat4 a = smath::Identity();
    smath::Mat4 b = smath::Identity();
    float pivot[3] = {};
    AnimTrack_* position = nullptr; // owned, or null
    AnimTrack_* scale = nullptr;
    AnimTrack_* rotation = nullptr;
    AnimNodeStruct_TYP* parent = nullptr;
    float cachedTime = -1e10f;
    smath::Mat4 world = smath::Identity();
    smath::Mat4 animated = smath::Identity();
    const AnimClipStruct_TYP* cachedClip = nullptr;
};

struct AnimClipStruct_TYP {
    std::string name;
    float start = 0.0f, end = 0.0f;
    uint32_t modeBefore = 0, modeAfter = 0;
    uint8_t loop = 0;
    uint8_t reverse = 0;
    AnimNodeStruct_TYP* firstNode = nullptr; // kept, not used by evaluation
    uint32_t nodeCount = 0;
    std::vector<uint32_t> values; // kept, not used by evaluation
};

class Animation_ {
  public:
    Animation_() = default;
    // From 3D Studio key-frame nodes; idTable (or null) maps node ids to node indices. result: 0, or E_FAIL
    // when no node has a key.
    Animation_(const KeyNode3DSStruct_TYP* nodeList, uint32_t nodeCount, const int32_t* idTable,
               uint32_t idLength, int32_t* result);
    virtual ~Animation_();
    Animation_(const Animation_&) = delete;
    Animation_& operator=(const Animation_&) = delete;

    int32_t AddRef() { return ++refCount_; }
    // Drops one reference; deletes the animation at zero.
    void Release() {
        if (--refCount_ <= 0)
            delete this;
    }
    int32_t RefCount() const { return refCount_; }

    // The node for a subset's node id, or null (id -1, past the table, or a table entry of -1).
    AnimNodeStruct_TYP* NodeForId(int32_t id) const;
    // The node's world matrix at the clip (or none) and time.
    void EvaluateNode(AnimNodeStruct_TYP* node, const AnimClipStruct_TYP* clip, float t,
                      const smath::Mat4** world);
    void UpdateNodeMatrix(AnimNodeStruct_TYP* node, const AnimClipStruct_TYP* clip, float t,
                          const smath::Mat4** world);

    // Builder steps, shared by every source: prepares the tracks (keys sorted by time first), drops parent
    // links that close a cycle, and evaluates and marks the static nodes.
    void FinishBuild();

    float framesPerSecond = kAnimDefaultFramesPerSecond;
    std::vector<AnimNodeStruct_TYP> nodes; // parents point into this array; never resized after the build
    std::vector<AnimClipStruct_TYP> clips;
    std::vector<int32_t> nodeIdTable; // node index per node id, or -1

  private:
    // Evaluation at an already reversed time; ancestors that are out of date are evaluated first.
    void UpdateResolved(AnimNodeStruct_TYP* node, const AnimClipStruct_TYP* clip, float t);
    void ComputeNode(AnimNodeStruct_TYP& node, const AnimClipStruct_TYP* clip, float t);

    int32_t refCount_ = 1;
};

// Releases one reference and clears the caller's pointer; null pointers are allowed. Returns 0.
int32_t ReleaseAnimation(Animation_** animation);

// A ZTAN animation chunk of at most available bytes. 0 with the animation in out; E_FAIL (out null) for a
// wrong magic or version, no nodes, or records that do not fit; E_INVALIDARG for a null out. chunkSize, when
// given, receives the chunk's size word as stored once the header is accepted: it is not checked, so a caller
// that skips by it bounds it.
int32_t CreateAnimationFromChunk(const void* bytes, uint32_t available, Animation_** out,
                                 uint32_t* chunkSize);

// Animation chunk 20 of the blob formats. False (out null) for missing data, size 0, no nodes or records that
// do not fit.
bool CreateAnimationFromBlob(const void* bytes, uint32_t size, Animation_** out);

} // namespace ZTX
