// Running out of memory during a read: the read still succeeds and keeps what it read before.
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "tests/formats/y3d/y3d_test_util.h"

namespace {
// Allocations of at least this many bytes fail while set; 0 lets everything through.
std::atomic<size_t> g_fail_from{0};
} // namespace

void* operator new(size_t n) {
    const size_t limit = g_fail_from.load();
    if (limit != 0 && n >= limit)
        throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    return ::operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

namespace vi::y3d::test {
namespace {

TEST(Y3DMemory, ABlockThatCannotBeExpandedEndsTheReadWithWhatWasRead) {
    // The compressed block claims the smallest expansion bound; allocations of half that fail.
    const Bytes file = File({PlainBlock(Chunk(11, SpecialFlagsPayload({7}))),
                             Bzip2Block(Chunk(11, SpecialFlagsPayload({8})),
                                        {.raw_size = static_cast<uint32_t>(limits::kExpansionFloor)}),
                             EndBlock()});
    AcceptedList accepted;
    Y3DContainerState st;
    Y3DReadReport report;
    g_fail_from = limits::kExpansionFloor / 2;
    const HeaderFault fault = ReadContainer(file, accepted, st, &report);
    g_fail_from = 0;
    EXPECT_EQ(fault, HeaderFault::none);
    EXPECT_EQ(st.special_flags, (std::vector<uint32_t>{7}));
    EXPECT_TRUE(HasNotice(report, NoticeCode::out_of_memory));

    Y3DContainerState again = ReadOk(file);
    EXPECT_EQ(again.special_flags, (std::vector<uint32_t>{8}));
}

} // namespace
} // namespace vi::y3d::test
