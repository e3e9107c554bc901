// 3D Studio files built to multiply the importer's work or memory: long parent chains, many material groups
// placed many times, many smoothing chunks. Each finishes with the right result, and what it allocates stays
// a small multiple of the file.

#include <gtest/gtest.h>

#include "formats/3ds/build_3ds.h"
#include "tests/support/alloc_count/alloc_count.h"
#include "tests/support/studio_writer/studio_hostile.h"

using namespace ZTX;
namespace sw = studio_writer;

namespace {

// Bytes a read and plan may allocate per byte of file.
constexpr size_t kBytesPerByte = 64;

struct Planned {
    Scene3DSStruct_TYP scene;
    Model3DSPlan plan;
    bool read = false, planned = false;
    size_t allocated = 0;
};

void ReadAndPlan(const sw::Bytes& file, Planned& p) {
    vi::test::AllocationCount count;
    p.read = Read3DS(file.data(), uint32_t(file.size()), p.scene);
    p.planned = p.read && Plan3DSModel(p.scene, false, p.plan);
    p.allocated = count.bytes();
}

} // namespace

// Every node of a 30,000-node chain is placed under all its ancestors, each chain multiplied out once.
TEST(Studio3DSWork, LongParentChain) {
    const int nodes = 30'000;
    const sw::Bytes file = sw::ParentChain(nodes);
    Planned p;
    ReadAndPlan(file, p);
    ASSERT_TRUE(p.planned);
    ASSERT_EQ(size_t(nodes), p.plan.instances.size());
    for (int i : {0, 999, 1000, 17'345, nodes - 1})
        EXPECT_NEAR(p.plan.vertices[3 * size_t(i)].position[0], float(i / 1000 + 1), 1e-3f) << "node " << i;
    EXPECT_LT(p.allocated, kBytesPerByte * file.size());
}

// 40,000 groups are looked up among 40,000 materials by name; placed 400 times they pass the subset limit
// and the plan is refused before anything is made for them.
TEST(Studio3DSWork, ManyGroupsAndInstances) {
    const sw::Bytes once = sw::ManyGroups(40'000, 40'000, 1);
    Planned p;
    ReadAndPlan(once, p);
    ASSERT_TRUE(p.planned);
    ASSERT_EQ(40'000u, p.plan.subsets.size());
    EXPECT_EQ(12'345, p.plan.subsets[12'345].material_index);
    EXPECT_LT(p.allocated, kBytesPerByte * once.size());

    const sw::Bytes many = sw::ManyGroups(40'000, 1, 400);
    Planned q;
    ReadAndPlan(many, q);
    ASSERT_TRUE(q.read);
    EXPECT_FALSE(q.planned);
    EXPECT_TRUE(q.plan.subsets.empty());
    EXPECT_LT(q.allocated, kBytesPerByte * many.size());
}

// Smoothing chunks in the face chunk: the last one counts, read once however many come before it.
TEST(Studio3DSWork, ManySmoothingChunks) {
    const sw::Bytes file = sw::EmptySmoothingChunks(65'535, 170'000);
    Planned p;
    ReadAndPlan(file, p);
    ASSERT_TRUE(p.read);
    ASSERT_EQ(65'535u, p.scene.meshes[0].smoothing.size());
    EXPECT_EQ(1u, p.scene.meshes[0].smoothing[0]);
    EXPECT_EQ(65'535u, p.scene.meshes[0].smoothing.back());
    EXPECT_LT(p.allocated, kBytesPerByte * file.size());
}
