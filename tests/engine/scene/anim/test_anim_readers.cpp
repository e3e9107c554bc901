// ZTAN chunks, blob chunk 20 and 3D Studio key-frame nodes into animations.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/result_codes.h"
#include "engine/scene/anim/animation.h"
#include "formats/3ds/keyframe_records.h"
#include "tests/support/anim_writer/anim_writer.h"

using namespace ZTX;
using namespace anim_writer;

namespace {

ZtanTrack Ramp() {
    ZtanTrack t;
    t.end = 2;
    for (int i = 0; i < 3; ++i) {
        ZtanKey k;
        k.value[0] = 10.0f * i;
        k.time = float(i);
        t.keys.push_back(k);
    }
    return t;
}

// One node with a three-key position track, a clip and a two-entry id table.
Ztan OneNodeZtan(uint32_t version = 1) {
    Ztan z;
    z.version = version;
    z.nodes.resize(1);
    z.nodes[0].position = Ramp();
    ZtanClip c;
    c.name = "walk";
    c.end = 2;
    c.nodeCount = 1;
    c.values = {7, 8};
    z.clips.push_back(c);
    z.ids = {0, -1};
    return z;
}

float X(Animation_* a, size_t node, float t) {
    const smath::Mat4* w = nullptr;
    a->EvaluateNode(&a->nodes[node], nullptr, t, &w);
    return w->m[3][0];
}

} // namespace

TEST(AnimChunk, ReadsNodesClipsAndTable) {
    for (uint32_t version : {1u, 2u}) {
        Bytes b = WriteZtan(OneNodeZtan(version));
        Animation_* a = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(CreateAnimationFromChunk(b.data(), uint32_t(b.size()), &a, &size), kOk) << version;
        EXPECT_EQ(size, b.size());
        ASSERT_EQ(a->nodes.size(), 1u);
        ASSERT_EQ(a->clips.size(), 1u);
        EXPECT_EQ(a->clips[0].name, "walk");
        EXPECT_EQ(a->clips[0].values, (std::vector<uint32_t>{7, 8}));
        EXPECT_EQ(a->clips[0].firstNode, &a->nodes[0]);
        EXPECT_EQ(a->NodeForId(0), &a->nodes[0]);
        EXPECT_EQ(a->NodeForId(1), nullptr);
        EXPECT_NEAR(X(a, 0, 0.5f), 4.375f, 1e-4);
        EXPECT_NEAR(X(a, 0, 2.0f), 20.0f, 1e-4);
        ReleaseAnimation(&a);
        EXPECT_EQ(a, nullptr);
    }
    EXPECT_EQ(ReleaseAnimation(nullptr), kOk);
}

TEST(AnimChunk, RefusesBadHeaders) {
    Bytes good = WriteZtan(OneNodeZtan());
    struct Case {
        const char* what;
        Bytes bytes;
        uint32_t available;
    };
    Bytes v3 = WriteZtan(OneNodeZtan(3));
    Ztan empty = OneNodeZtan();
    empty.nodes.clear();
    empty.clips.clear();
    empty.ids.clear();
    Bytes magic = good;
    magic[0] = 'X';
    Case cases[] = {
        {"version 3", v3, uint32_t(v3.size())},
        {"no nodes", WriteZtan(empty), 28},
        {"wrong magic", magic, uint32_t(magic.size())},
        {"header cut", good, 27},
    };
    for (const Case& c : cases) {
        Animation_* a = reinterpret_cast<Animation_*>(1);
        uint32_t size = 12345;
        EXPECT_EQ(CreateAnimationFromChunk(c.bytes.data(), c.available, &a, &size), kEFail) << c.what;
        EXPECT_EQ(a, nullptr) << c.what;
        EXPECT_EQ(size, 12345u) << c.what;
    }
    EXPECT_EQ(CreateAnimationFromChunk(good.data(), uint32_t(good.size()), nullptr, nullptr), kEInvalidArg);
}

// The size word is handed on as stored; the records are read by their layout within the bytes given.
TEST(AnimChunk, AWrongSizeWordIsHandedOnAndCostsNoAnimation) {
    const Bytes good = WriteZtan(OneNodeZtan());
    for (uint32_t word : {0u, 27u, uint32_t(good.size()) - 1, uint32_t(good.size()) + 1, 0xFFFFFFFFu}) {
        Bytes b = good;
        std::memcpy(&b[8], &word, 4);
        Animation_* a = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(CreateAnimationFromChunk(b.data(), uint32_t(b.size()), &a, &size), kOk) << word;
        EXPECT_EQ(size, word);
        ASSERT_EQ(a->nodes.size(), 1u);
        EXPECT_NEAR(X(a, 0, 2.0f), 20.0f, 1e-4) << word;
        a->Release();
    }
}

TEST(AnimChunk, EveryTruncationFailsCleanly) {
    Ztan z = OneNodeZtan();
    z.nodes.resize(2);
    z.nodes[1].parent = 0;
    ZtanTrack rot;
    rot.quaternion = true;
    ZtanKey k;
    k.value[3] = 1;
    k.flags = 7;
    k.tension = 0.5f;
    rot.keys = {k, k};
    z.nodes[1].rotation = rot;
    Bytes b = WriteZtan(z);
    for (size_t n = 28; n < b.size(); ++n) {
        Bytes cut(b.begin(), b.begin() + long(n));
        std::memcpy(&cut[8], &n, 4); // a consistent size word, so the records themselves run short
        Animation_* a = nullptr;
        EXPECT_EQ(CreateAnimationFromChunk(cut.data(), uint32_t(n), &a, nullptr), kEFail) << n;
    }
    Animation_* a = nullptr;
    ASSERT_EQ(CreateAnimationFromChunk(b.data(), uint32_t(b.size()), &a, nullptr), kOk);
    EXPECT_EQ(a->nodes[1].parent, &a->nodes[0]);
    EXPECT_FLOAT_EQ(a->nodes[1].rotation->keys[0].tension, 0.5f);
    a->Release();
}

TEST(AnimChunk, IndicesOutsideTheArraysAndParentCyclesAreNeutralised) {
    Ztan z = OneNodeZtan();
    z.nodes.resize(3);
    z.nodes[0].parent = 1; // 0 -> 1 -> 0: a cycle
    z.nodes[1].parent = 0;
    z.nodes[2].parent = 9; // outside
    z.clips[0].firstNode = 5;
    z.ids = {2, 3, -7};
    Bytes b = WriteZtan(z);
    Animation_* a = nullptr;
    ASSERT_EQ(CreateAnimationFromChunk(b.data(), uint32_t(b.size()), &a, nullptr), kOk);
    EXPECT_EQ(a->nodes[2].parent, nullptr);
    int linked = (a->nodes[0].parent != nullptr) + (a->nodes[1].parent != nullptr);
    EXPECT_EQ(linked, 1); // one link of the cycle is dropped
    EXPECT_EQ(a->clips[0].firstNode, nullptr);
    EXPECT_EQ(a->nodeIdTable, (std::vector<int32_t>{2, -1, -1}));
    EXPECT_NEAR(X(a, 0, 1.0f), 10.0f, 1e-4); // evaluation ends on the broken cycle
    a->Release();
}

namespace {

// One node with a rotation track (w stored negated), a position key with tangents, and a clip.
Blob OneNodeBlob() {
    Blob b;
    b.fps = 10;
    b.nodes.resize(1);
    BlobTrack rot;
    rot.endFrame = 10;
    BlobKey r0;
    r0.value = {0, 0, 0, -2}; // stored w -2: the key is (0, 0, 0, 1) once negated and normalised
    BlobKey r1 = r0;
    r1.frame = 10;
    rot.keys = {r0, r1};
    b.nodes[0].rotation = rot;
    BlobTrack pos;
    pos.endFrame = 10;
    BlobKey p0;
    p0.value = {0, 0, 0};
    p0.flags = 0x20 | 8 | 1;
    p0.tension = 0.25f;
    p0.in = {0, 0, 0};
    p0.out = {40, 0, 0};
    BlobKey p1;
    p1.frame = 10;
    p1.value = {10, 0, 0};
    p1.flags = 16;
    pos.keys = {p0, p1};
    b.nodes[0].position = pos;
    BlobClip c;
    c.name = "turn";
    c.startFrame = 0;
    c.endFrame = 10;
    c.flags = 2;
    c.values = {1};
    b.clips.push_back(c);
    b.ids = {0, 4};
    return b;
}

} // namespace

TEST(AnimBlob, ReadsTracksWithStoredTangentsAndNegatedW) {
    Bytes bytes = WriteBlob(OneNodeBlob());
    Animation_* a = nullptr;
    ASSERT_TRUE(CreateAnimationFromBlob(bytes.data(), uint32_t(bytes.size()), &a));
    EXPECT_EQ(a->framesPerSecond, 10.0f);
    const AnimNodeStruct_TYP& n = a->nodes[0];
    ASSERT_NE(n.rotation, nullptr);
    EXPECT_EQ(n.rotation->quaternion, 1);
    EXPECT_FLOAT_EQ(n.rotation->keys[0].value.w, 1.0f);
    ASSERT_NE(n.position, nullptr);
    EXPECT_FLOAT_EQ(n.position->keys[1].time, 1.0f); // frame 10 at 10 per second
    EXPECT_FLOAT_EQ(n.position->keys[0].outTangent.x, 40.0f);
    EXPECT_FLOAT_EQ(n.position->keys[0].tension, 0.25f);
    // Hermite of 0 and 10 with tangents 40 and the computed incoming tangent of key 1 (5).
    EXPECT_NEAR(X(a, 0, 0.5f), 0.125f * 40 + 5 - 0.125f * 5, 1e-4);
    ASSERT_EQ(a->clips.size(), 1u);
    EXPECT_EQ(a->clips[0].name, "turn");
    EXPECT_EQ(a->clips[0].reverse, 1);
    EXPECT_FLOAT_EQ(a->clips[0].end, 1.0f);
    EXPECT_EQ(a->clips[0].firstNode, &a->nodes[0]); // no node range given: all nodes
    EXPECT_EQ(a->nodeIdTable, (std::vector<int32_t>{0, -1}));
    a->Release();
}

TEST(AnimBlob, RefusesAndBoundsHostileChunks) {
    Blob nodes0 = OneNodeBlob();
    nodes0.nodes.clear();
    Bytes none = WriteBlob(nodes0);
    Animation_* a = reinterpret_cast<Animation_*>(1);
    EXPECT_FALSE(CreateAnimationFromBlob(none.data(), uint32_t(none.size()), &a));
    EXPECT_EQ(a, nullptr);
    Bytes good = WriteBlob(OneNodeBlob());
    EXPECT_FALSE(CreateAnimationFromBlob(good.data(), 0, &a));
    EXPECT_FALSE(CreateAnimationFromBlob(nullptr, 100, &a));

    // Cut anywhere: a clean refusal or, where only trailing values went missing, keys dropped.
    for (size_t n = 1; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + long(n));
        if (CreateAnimationFromBlob(cut.data(), uint32_t(n), &a)) {
            for (const AnimNodeStruct_TYP& node : a->nodes)
                for (const AnimTrack_* t : {node.position, node.rotation, node.scale}) {
                    if (t) {
                        EXPECT_FALSE(t->keys.empty());
                    }
                }
            a->Release();
        }
    }

    // A value index outside the value array drops that key only; no clips gives one empty clip.
    Blob far = OneNodeBlob();
    far.nodes[0].position->keys[1].valueIndex = 1000000;
    far.clips.clear();
    Bytes farBytes = WriteBlob(far);
    ASSERT_TRUE(CreateAnimationFromBlob(farBytes.data(), uint32_t(farBytes.size()), &a));
    EXPECT_EQ(a->nodes[0].position->keys.size(), 1u);
    ASSERT_EQ(a->clips.size(), 1u);
    EXPECT_TRUE(a->clips[0].name.empty());
    a->Release();

    // A clip name without a terminator stops at its field.
    Blob longName = OneNodeBlob();
    longName.clips[0].name = std::string(200, 'n');
    Bytes nameBytes = WriteBlob(longName);
    ASSERT_TRUE(CreateAnimationFromBlob(nameBytes.data(), uint32_t(nameBytes.size()), &a));
    EXPECT_EQ(a->clips[0].name.size(), 111u);
    a->Release();
}

TEST(Anim3DS, BuildsClipParentsAndRelativeRotations) {
    // Node 0 (id 5) turns by two quarter turns about z; node 1 (id 6) is its child and moves along x.
    KeyHeader3DSStruct_TYP rk[2] = {{0, 0, 0, 0, 0, 0, 0}, {30, 1, 0.5f, 0, 0, 0, 0}};
    const float half = 1.5707964f;
    float rv[8] = {half, 0, 0, 1, half, 0, 0, 1};
    KeyHeader3DSStruct_TYP pk[2] = {{15, 0, 0, 0, 0, 0, 0}, {45, 0, 0, 0, 0, 0, 0}};
    float pv[6] = {0, 0, 0, 3, 0, 0};
    KeyNode3DSStruct_TYP nodes[2] = {};
    nodes[0].parentId = -1;
    nodes[0].nodeId = 5;
    nodes[0].rotation = {2, 2, rk, rv};
    nodes[1].parentId = 5;
    nodes[1].nodeId = 6;
    nodes[1].position = {2, 1, pk, pv};
    Instance3DSStruct_TYP inst = {};
    for (int i = 0; i < 4; ++i)
        inst.world[i][i] = inst.inverseLocal[i][i] = inst.unitScale[i][i] = 1;
    inst.world[3][0] = 2; // A = inverse(world) x inverse local: moves by -2
    inst.pivot[1] = 1;
    nodes[1].instance = &inst;
    int32_t ids[2] = {1, 7};
    int32_t hr = 1;
    Animation_* a = new Animation_(nodes, 2, ids, 2, &hr);
    ASSERT_EQ(hr, kOk);
    ASSERT_EQ(a->clips.size(), 1u);
    EXPECT_EQ(a->clips[0].name, "3DS-Animation");
    EXPECT_FLOAT_EQ(a->clips[0].start, 0.0f);
    EXPECT_FLOAT_EQ(a->clips[0].end, 3.0f);
    EXPECT_EQ(a->clips[0].loop, 1);
    EXPECT_EQ(a->nodes[1].parent, &a->nodes[0]);
    EXPECT_EQ(a->nodeIdTable, (std::vector<int32_t>{1, -1}));
    EXPECT_EQ(a->nodes[0].rotation->defaultModeAfter, uint32_t(kAnimRepeat));
    EXPECT_EQ(a->nodes[1].position->defaultModeBefore, uint32_t(kAnimCycle));
    EXPECT_FLOAT_EQ(a->nodes[0].rotation->keys[1].tension, 0.5f);
    // The second key is the first turn followed by the second: half a turn about z.
    amath::Vec4 q = a->nodes[0].rotation->keys[1].value;
    EXPECT_NEAR(std::fabs(q.z), 1.0f, 1e-5);
    EXPECT_NEAR(q.w, 0.0f, 1e-5);
    // The first key turns by -angle about z: x goes to -y.
    const smath::Mat4* w = nullptr;
    a->EvaluateNode(&a->nodes[0], nullptr, 0.0f, &w);
    EXPECT_NEAR(w->m[0][1], -1.0f, 1e-5);
    // The child at its first key (time 1, position 0): A moves by -2 in x, the pivot by -1 in y, then the
    // parent's pose at that time.
    a->EvaluateNode(&a->nodes[0], nullptr, 1.0f, &w);
    smath::Vec3 expected = smath::TransformCoord({-2, -1, 0}, *w);
    a->EvaluateNode(&a->nodes[1], nullptr, 1.0f, &w);
    smath::Vec3 p = smath::TransformCoord({0, 0, 0}, *w);
    EXPECT_NEAR(p.x, expected.x, 1e-4);
    EXPECT_NEAR(p.y, expected.y, 1e-4);
    EXPECT_GT(std::fabs(expected.x) + std::fabs(expected.y - -1.0f), 0.1f); // the parent did turn it
    a->Release();

    KeyNode3DSStruct_TYP still[1] = {};
    still[0].parentId = -1;
    Animation_* b = new Animation_(still, 1, nullptr, 0, &hr);
    EXPECT_EQ(hr, kEFail);
    b->Release();
}
