#include "tests/support/alloc_count/alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Over-aligned allocations keep the library's own operators (none of the counted code makes them).
namespace {

std::atomic<size_t> g_allocated{0};

void* Allocate(size_t n) {
    g_allocated.fetch_add(n, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}

} // namespace

namespace vi::test {
size_t AllocatedBytes() {
    return g_allocated.load(std::memory_order_relaxed);
}
} // namespace vi::test

void* operator new(size_t n) {
    if (void* p = Allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    return operator new(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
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
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
