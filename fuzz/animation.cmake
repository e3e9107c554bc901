# Animation chunks (ZTAN and blob chunk 20). Seeds: fuzz/corpus/animation/ (first byte 0 ZTAN, 1 blob).
vi_add_fuzzer(fuzz_animation SOURCES ${CMAKE_CURRENT_LIST_DIR}/animation/fuzz_animation.cpp LIBS vi_engine_portable)
