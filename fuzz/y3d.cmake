# Object-file container walk; seeds in fuzz/corpus/y3d_container/.
if(TARGET vi_y3d)
    vi_add_fuzzer(fuzz_y3d_container SOURCES ${CMAKE_CURRENT_LIST_DIR}/y3d_container.cpp LIBS vi_y3d)
endif()
