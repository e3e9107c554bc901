// Dereferences a null pointer: the harness checks that a crash ends the process with a failure code at once,
// with no debugger or dialog waiting under Wine.
#include <cstdio>

int main() {
    volatile int* volatile target = nullptr; // both volatile, or the store is optimised away
    std::puts("crash_helper: dereferencing null");
    std::fflush(stdout);
    *target = 1;
    return 0;
}
