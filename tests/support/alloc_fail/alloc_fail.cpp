#include "tests/support/alloc_fail/alloc_fail.h"

#include <windows.h>

#include <cstdlib>
#include <new>

namespace {

DWORD g_thread = 0;
long g_failAt = -1, g_count = 0, g_live = 0;
bool g_failed = false;

void* Allocate(size_t n) {
    if (g_failAt >= 0 && GetCurrentThreadId() == g_thread && g_count++ == g_failAt) {
        g_failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n ? n : 1)) {
        g_live += GetCurrentThreadId() == g_thread;
        return p;
    }
    throw std::bad_alloc();
}

void Free(void* p) {
    g_live -= p && GetCurrentThreadId() == g_thread;
    std::free(p);
}

} // namespace

namespace alloc_fail {

void WatchThisThread() {
    g_thread = GetCurrentThreadId();
}

void Arm(long failAt) {
    g_thread = GetCurrentThreadId();
    g_count = 0;
    g_failed = false;
    g_failAt = failAt;
}

bool Disarm() {
    g_failAt = -1;
    return g_failed;
}

long LiveBlocks() {
    return g_live;
}

} // namespace alloc_fail

void* operator new(size_t n) {
    return Allocate(n);
}
void* operator new[](size_t n) {
    return Allocate(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, size_t) noexcept {
    Free(p);
}
