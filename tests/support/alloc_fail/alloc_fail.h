#pragma once
// Running out of memory on purpose: a test binary that links alloc_fail.cpp has its global operator new and
// delete replaced by ones that, while armed, make one allocation of the watched thread throw std::bad_alloc
// (the nothrow forms return null), and count the watched thread's blocks not yet freed. Other threads
// allocate as usual.

namespace alloc_fail {

// Watches the calling thread from here on (its blocks are counted by LiveBlocks).
void WatchThisThread();

// Watches the calling thread and arms the hook: its allocation numbered failAt (counted from 0) fails.
void Arm(long failAt);

// Disarms the hook; true when the armed allocation was reached (and failed).
bool Disarm();

// The watched thread's blocks not yet freed, as a running count (compare two readings).
long LiveBlocks();

} // namespace alloc_fail
