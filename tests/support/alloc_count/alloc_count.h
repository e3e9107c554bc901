#pragma once
// Counts the bytes a piece of code asks operator new for: a test binary that links alloc_count.cpp has its
// global operator new and delete replaced by counting ones. A read whose memory should follow the size of
// its input is checked by the sum of what it allocated, reallocations included, so that both one huge
// allocation and a quadratic run of growing copies show.

#include <cstddef>

namespace vi::test {

// Bytes requested from operator new, over all threads, since the program started.
size_t AllocatedBytes();

// The bytes requested from its construction on.
class AllocationCount {
  public:
    AllocationCount() : start_(AllocatedBytes()) {}
    size_t bytes() const { return AllocatedBytes() - start_; }

  private:
    size_t start_;
};

} // namespace vi::test
