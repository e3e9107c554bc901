# Geometry decoders: code tables, mesh streams, containers. Seeds: fuzz/corpus/geometry_*/ (written by
# geometry_seed_writer from the test encoder).
foreach(target huffman mesh_stream container)
    vi_add_fuzzer(fuzz_geometry_${target} SOURCES ${CMAKE_CURRENT_LIST_DIR}/geometry/fuzz_geometry_${target}.cpp
                  LIBS vi_geometry)
endforeach()
if(VI_FUZZ AND NOT VI_WINDOWS)
    file(GLOB geometry_writer_sources ${CMAKE_SOURCE_DIR}/tests/support/geometry_writer/*.cpp)
    add_executable(geometry_seed_writer ${CMAKE_CURRENT_LIST_DIR}/geometry/make_seeds.cpp ${geometry_writer_sources})
    target_link_libraries(geometry_seed_writer PRIVATE vi_options)
endif()
