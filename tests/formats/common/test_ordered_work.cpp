// Pieces worked on by several threads reach the consumer in their order, with their failures, and never more
// than the thread count ahead of it.
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "formats/common/ordered_work.h"

namespace vi::fmt {
namespace {

void Busy(size_t i) {
    // Uneven pieces, so that later ones often finish first.
    std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 5 * 300));
}

TEST(OrderedWork, ResultsComeInOrderAndStayWithinTheWindow) {
    for (unsigned threads : {1u, 2u, 8u}) {
        for (size_t count : {size_t(0), size_t(1), size_t(40)}) {
            std::atomic<size_t> started{0}, taken{0}, most_ahead{0};
            OrderedWork<size_t> work(count, threads, [&](size_t i) {
                const size_t ahead = ++started - taken.load();
                for (size_t m = most_ahead.load();
                     ahead > m && !most_ahead.compare_exchange_weak(m, ahead);) {
                }
                Busy(i);
                return i * i;
            });
            for (size_t i = 0; i < count; ++i) {
                EXPECT_EQ(work.Take(), i * i) << threads << " threads";
                ++taken;
            }
            EXPECT_EQ(started.load(), count);
            // The piece just handed over still counts here until the loop records it: one more.
            EXPECT_LE(most_ahead.load(), size_t(threads) + 1) << threads << " threads";
        }
    }
}

TEST(OrderedWork, AFailureReachesTheConsumerAtItsPiece) {
    for (unsigned threads : {1u, 4u}) {
        OrderedWork<int> work(20, threads, [](size_t i) {
            Busy(i);
            if (i == 3)
                throw std::runtime_error("piece 3");
            return int(i);
        });
        EXPECT_EQ(work.Take(), 0);
        EXPECT_EQ(work.Take(), 1);
        EXPECT_EQ(work.Take(), 2);
        EXPECT_THROW(work.Take(), std::runtime_error);
        // The consumer stops here: the workers end without the rest being taken.
    }
}

} // namespace
} // namespace vi::fmt
