/*
 * Builds random meshes, encodes them with the test writer and checks that the reader gives back
 * the encoder's own floats, faces, subset numbers and records. random_mesh supplies the input,
 * EncodeMeshStream returns the bytes together with the expected result, and expect_same compares a
 * decoded stream with it. Two tests wrap several streams in a container and check that subset
 * numbering runs on from part to part. One test decodes nothing and only looks at the encoder's
 * entry counters. Each test seeds its own generator with a constant, so the order of draws decides
 * which meshes it sees.
 */
#include "geometry_test_util.h"

#include "formats/geometry/geometry_container.h"
#include "tests/support/geometry_writer/container_writer.h"

#include <gtest/gtest.h>

#include <random>

using namespace geomtest;
using namespace vi::geometry;
using vi::geomw::EncodeMeshStream;
using vi::geomw::MeshDesc;
using vi::geomw::StreamOptions;

namespace {

// comps has to be the number of floats coded per vertex, which callers take from CodedComponents.
// The draws come from the caller's generator, so adding, removing or moving one changes the meshes
// that follow in the same test.
MeshDesc random_mesh(std::mt19937& rng, unsigned comps, unsigned subsets, bool instancing) {
    std::uniform_real_distribution<float> coord(-50.0f, 50.0f), unit(-1.0f, 1.0f), tex(0.0f, 4.0f);
    MeshDesc m;
    const uint32_t count = 20 + rng() % 200;
    for (uint32_t i = 0; i < count; ++i) {
        std::vector<float> v(comps);
        // A smooth-ish surface, so that predictions usually fit, with occasional jumps that force resets.
        const float t = static_cast<float>(i) * 0.37f;
        // With 8 or more components, those at 3 to 5 lie in -1..1 like a normal's; with fewer,
        // everything from index 3 on comes from the 0..4 range. A jump hits about one position
        // component in 17.
        for (unsigned c = 0; c < comps; ++c)
            v[c] = (c < 3 ? 10.0f * std::sin(t + c) + (rng() % 17 == 0 ? coord(rng) : 0.0f)
                          : (c < 6 && comps >= 8 ? unit(rng) : tex(rng)));
        m.vertices.push_back(v);
    }
    for (unsigned s = 0; s < subsets; ++s) {
        vi::geomw::SubsetDesc sub;
        sub.no_texture = rng() % 4 == 0;
        // -1 marks an absent word; the others stay within 0..999 and so fit in 16 bits without
        // meeting 0xFFFF, the coded form of "none".
        for (int w = 0; w < 3; ++w)
            sub.words[w] = static_cast<int32_t>(rng() % 3 == 0 ? -1 : rng() % 1000);
        const unsigned strips = 1 + rng() % 6;
        for (unsigned st = 0; st < strips; ++st) {
            vi::geomw::StripDesc strip;
            // The test st > 0 guarantees an earlier strip to repeat and keeps rng() % st from
            // dividing by zero. ref is at most st - 1 and may name a strip that is itself
            // instanced.
            if (instancing && st > 0 && rng() % 3 == 0) {
                strip.instanced = true;
                strip.ref = rng() % st;
                // Gives -8192..8191, the signed range of 14 bits. The cast comes before the
                // subtraction because rng() is unsigned and would wrap below zero.
                for (int& r : strip.rotation)
                    r = static_cast<int32_t>(rng() % 16384) - 8192;
                for (int& t : strip.translation)
                    t = static_cast<int32_t>(rng() % 64) - 32;
                strip.s1 = rng() & 1;
                strip.s2 = rng() & 1;
                strip.has_scale = rng() & 1;
                strip.scale = 0.5f + static_cast<float>(rng() % 100) / 50.0f;
            } else {
                // Three vertices are the least that can make a face, but a strip that repeats
                // vertices may still make none.
                const unsigned len = 3 + rng() % 40;
                uint32_t at = rng() % count;
                for (unsigned k = 0; k < len; ++k) {
                    // Mostly walk forward; sometimes step back to a recent vertex or jump far.
                    const unsigned pick = rng() % 10;
                    // Adding count first keeps the unsigned step back from wrapping, since count
                    // is at least 20 and the step at most 4: from at = 0 with rng() % 4 = 3, (0 +
                    // 20 - 1 - 3) % 20 = 16. Steps back also put one vertex twice into a triangle,
                    // which covers dropped faces.
                    if (pick < 6)
                        at = (at + 1) % count;
                    else if (pick < 9)
                        at = (at + count - 1 - rng() % 4) % count;
                    else
                        at = rng() % count;
                    strip.vertices.push_back(at);
                }
            }
            sub.strips.push_back(strip);
        }
        m.subsets.push_back(sub);
    }
    return m;
}

// A failed ASSERT leaves only this function, so the caller goes on with its next run; what tells
// the runs apart in the messages.
void expect_same(const vi::geomw::EncodedStream& enc, const Decoded& d, uint32_t base,
                 const std::string& what) {
    ASSERT_TRUE(d.ok) << what << ": " << GeometryFaultName(d.report.fault);
    EXPECT_EQ(d.part.vertex_count, enc.vertex_count) << what;
    EXPECT_EQ(d.part.vertex_stride, enc.stride) << what;
    EXPECT_TRUE(d.part.vertices == enc.vertices) << what; // bit for bit
    EXPECT_EQ(d.part.indices, enc.indices) << what;
    ASSERT_EQ(d.part.attributes.size(), enc.face_subsets.size()) << what;
    // Attributes hold numbers that start at base, while face_subsets counts from 0 within the
    // stream: with base 7, a face of subset 1 must carry 8.
    for (size_t f = 0; f < enc.face_subsets.size(); ++f)
        ASSERT_EQ(d.part.attributes[f], base + enc.face_subsets[f]) << what << " face " << f;
    // numbered can be less than the count of subsets in the mesh, because trailing subsets without
    // faces take no number.
    EXPECT_EQ(d.counter, base + enc.numbered) << what;
    ASSERT_EQ(d.records.size(), enc.words.size()) << what;
    for (size_t s = 0; s < enc.words.size(); ++s) {
        EXPECT_EQ(d.records[s].a, enc.words[s][0]) << what;
        EXPECT_EQ(d.records[s].b, enc.words[s][1]) << what;
        EXPECT_EQ(d.records[s].c, enc.words[s][2]) << what;
    }
    EXPECT_EQ(d.part.carries_normals, enc.carries_normals) << what;
}

} // namespace

// Runs 15 profiles with 12 meshes each, 180 round trips over different formats, bit widths, table
// choices and stream versions.
TEST(RoundTrip, RandomMeshesDecodeToTheEncodersFloats) {
    struct Profile {
        uint32_t fvf;
        unsigned qp, qn, qt, ring_bits, split;
        bool predict, ring, huffman, copies, instancing;
        uint32_t version;
    } profiles[] = {
        {0x112, 16, 12, 12, 5, 1, true, true, true, false, false, 2},
        {0x112, 16, 12, 12, 5, 2, true, true, true, true, true, 2},
        {0x212, 20, 10, 14, 8, 3, true, true, true, true, true, 2},
        {0x102, 12, 0, 10, 1, 1, true, false, true, false, true, 1},
        {0x002, 8, 0, 8, 3, 1, true, true, false, true, false, 2},   // raw tables, coarse: many resets
        {0x1C2, 24, 0, 16, 17, 2, false, true, true, true, true, 2}, // all absolute
        {0x30102, 32, 0, 32, 4, 4, true, true, true, false, true, 2},
        {0x112, 14, 9, 11, 6, 1, true, true, false, true, true, 1},
        // Other Direct3D vertex formats: each coded group where that format's vertex holds it.
        {0x11A, 16, 10, 12, 5, 1, true, true, true, true, true, 2},  // XYZB3: two coded weights of three
        {0x100C, 16, 0, 12, 5, 1, true, true, true, true, false, 2}, // XYZB4, one position float
        {0x008, 16, 0, 12, 5, 1, true, true, true, false, false, 2}, // XYZB2, no position bit
        {0x144, 16, 0, 12, 5, 1, true, true, true, true, false, 2},  // XYZRHW with diffuse
        {0x4012, 16, 8, 12, 5, 1, true, true, true, true, true, 2},  // XYZW
        {0x10302, 16, 0, 12, 5, 2, true, true, true, true, true, 2}, // three sets, the first of 3 floats
        {0x81BA, 16, 9, 12, 5, 1, false, true, true, true, true, 2}, // XYZB3 packed, psize, specular
    };
    // The standard fixes the output of mt19937 but not that of uniform_real_distribution, so a run
    // number stands for the same coordinates only under one standard library.
    std::mt19937 rng(12345);
    int run = 0;
    for (const Profile& p : profiles) {
        // run is not reset between profiles, so a failing run leads back to its profile: run 30 is
        // 2 * 12 + 6, the seventh mesh of the 0x212 profile.
        for (int i = 0; i < 12; ++i, ++run) {
            StreamOptions o;
            o.fvf = p.fvf;
            o.qp = p.qp;
            o.qn = p.qn;
            o.qt = p.qt;
            o.ring_bits = p.ring_bits;
            o.symbol_split = p.split;
            o.predict = p.predict;
            o.ring = p.ring;
            o.huffman = p.huffman;
            o.copies = p.copies;
            o.version = p.version;
            o.seed = static_cast<uint32_t>(run);
            // The component count uses the same fvf and qn as the options, so that mesh values and
            // coded groups line up.
            const MeshDesc mesh =
                random_mesh(rng, vi::geomw::CodedComponents(p.fvf, p.qn), 1 + rng() % 4, p.instancing);
            const auto enc = EncodeMeshStream(mesh, o);
            const uint32_t base = rng() % 50;
            // Version 1 streams are decoded with the argument 2 as well. The random base shows
            // that numbering starts from the value passed in and not from 0.
            expect_same(enc, decode(enc.bytes, 2, base), base, "run " + std::to_string(run));
        }
    }
}

// Puts a 44-byte format ahead of another one in the same container, so the second part also shows
// that reading goes on correctly after the blend weights.
TEST(RoundTrip, BlendWeightStreamFollowedByASecondStream) {
    std::mt19937 rng(21);
    StreamOptions blend;
    blend.fvf = 0x11A; // XYZB3 | NORMAL | TEX1: 44-byte vertices
    blend.qn = 10;
    StreamOptions plain;
    const auto first =
        EncodeMeshStream(random_mesh(rng, vi::geomw::CodedComponents(0x11A, 10), 2, true), blend);
    const auto second =
        EncodeMeshStream(random_mesh(rng, vi::geomw::CodedComponents(0x112, 12), 2, true), plain);
    vi::geomw::ContainerDesc desc;
    desc.parts = {first.bytes, second.bytes};
    const Bytes bytes = vi::geomw::WriteContainer(desc);
    GeometryContainer c;
    ASSERT_EQ(ReadGeometryContainer(2, bytes.data(), bytes.size(), c), kGeomOk);
    ASSERT_EQ(c.parts.size(), 2u);
    EXPECT_TRUE(c.notices.empty());
    const DecodedMeshPart& p = c.parts[0];
    EXPECT_EQ(p.fvf, 0x11Au);
    EXPECT_EQ(p.vertex_stride, 44u);
    EXPECT_TRUE(p.vertices == first.vertices);
    EXPECT_TRUE(c.parts[1].vertices == second.vertices);
    EXPECT_EQ(c.subset_count, first.numbered + second.numbered);
    // The two coded weights fill the first two of three weight slots; the normal follows all three.
    for (uint32_t v = 0; v < p.vertex_count; ++v)
        EXPECT_EQ(vf(p, v, 5), 0.0f) << v;
    // The floats of a vertex are position 0 to 2, weights 3 to 5, normal 6 to 8 and texture 9 and
    // 10, which makes 11 * 4 = 44 bytes. The sum of squares is above zero as soon as one normal
    // component is.
    float normal_length = 0;
    for (unsigned i = 6; i < 9; ++i)
        normal_length += vf(p, 0, i) * vf(p, 0, i);
    EXPECT_GT(normal_length, 0.0f);
}

TEST(RoundTrip, EncoderExercisesEveryEntryKind) {
    // Guards the round trip above against testing less than it seems.
    std::mt19937 rng(7);
    StreamOptions o;
    o.copies = true;
    o.qp = 10;
    uint32_t absolute = 0, predicted = 0, refs = 0, copies = 0, resets = 0;
    // Counters add up over ten meshes, so a single mesh that lacks one kind of entry does not fail
    // the test.
    for (int i = 0; i < 10; ++i) {
        const auto enc =
            EncodeMeshStream(random_mesh(rng, vi::geomw::CodedComponents(o.fvf, o.qn), 3, true), o);
        absolute += enc.absolute;
        predicted += enc.predicted;
        refs += enc.references;
        copies += enc.copies;
        resets += enc.resets;
    }
    EXPECT_GT(absolute, 0u);
    // Prediction has to be the commoner case; random_mesh needs its smooth positions for this.
    EXPECT_GT(predicted, absolute);
    EXPECT_GT(refs, 0u);
    EXPECT_GT(copies, 0u);
    EXPECT_GT(resets, 0u);
}

TEST(RoundTrip, ContainerOfManyParts) {
    std::mt19937 rng(99);
    vi::geomw::ContainerDesc desc;
    // Five bytes take in the terminating zero of the literal.
    std::memcpy(desc.magic, "ZTGY", 5);
    desc.light_points = {{{1, 2, 3}, {1, 1, 1, 1}}};
    std::vector<vi::geomw::EncodedStream> encoded;
    for (int i = 0; i < 6; ++i) {
        StreamOptions o;
        o.seed = static_cast<uint32_t>(i);
        encoded.push_back(
            EncodeMeshStream(random_mesh(rng, vi::geomw::CodedComponents(o.fvf, o.qn), 3, true), o));
        desc.parts.push_back(encoded.back().bytes);
    }
    const Bytes bytes = vi::geomw::WriteContainer(desc);
    GeometryContainer c;
    ASSERT_EQ(ReadGeometryContainer(2, bytes.data(), bytes.size(), c), kGeomOk);
    ASSERT_EQ(c.parts.size(), encoded.size());
    uint32_t base = 0;
    for (size_t i = 0; i < encoded.size(); ++i) {
        EXPECT_TRUE(c.parts[i].vertices == encoded[i].vertices) << i;
        EXPECT_EQ(c.parts[i].indices, encoded[i].indices) << i;
        // front() on an empty vector is undefined, hence the ASSERT.
        ASSERT_FALSE(c.parts[i].attributes.empty());
        EXPECT_EQ(c.parts[i].attributes.front(), base + encoded[i].face_subsets.front()) << i;
        // base is the sum of numbered over the earlier parts: if the first two took 3 and 2
        // numbers, the records of the third start at index 5.
        for (uint32_t s = 0; s < encoded[i].numbered; ++s)
            EXPECT_EQ(c.subset_records[base + s].a, encoded[i].words[s][0]) << i;
        base += encoded[i].numbered;
    }
    EXPECT_EQ(c.subset_count, base);
    EXPECT_EQ(c.subset_records.size(), base);
}
