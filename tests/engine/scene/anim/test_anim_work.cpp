// Animation chunks built to multiply the builders' memory: tracks that all name one key array.

#include <gtest/gtest.h>

#include "engine/scene/anim/animation.h"
#include "tests/support/alloc_count/alloc_count.h"
#include "tests/support/anim_writer/anim_hostile.h"

using namespace ZTX;
namespace aw = anim_writer;

namespace {

struct Built {
    bool ok;
    size_t allocated;
};

Built Build(const aw::Bytes& chunk) {
    vi::test::AllocationCount count;
    Animation_* a = nullptr;
    const bool ok = CreateAnimationFromBlob(chunk.data(), uint32_t(chunk.size()), &a);
    if (a)
        a->Release();
    return {ok, count.bytes()};
}

} // namespace

// Tracks may share keys a few times over; 400 tracks naming one array of 30,000 keys are refused before
// their keys are made.
TEST(AnimationWork, TracksSharingOneKeyArray) {
    const aw::Bytes few = aw::BlobOfSharedKeys(4, 30'000);
    const Built shared = Build(few);
    EXPECT_TRUE(shared.ok);

    const aw::Bytes many = aw::BlobOfSharedKeys(400, 30'000);
    const Built refused = Build(many);
    EXPECT_FALSE(refused.ok);
    EXPECT_LT(refused.allocated, 64 * many.size());
}
