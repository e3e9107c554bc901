# make_sample: writes samples/sample.dexalo, the container fuzz seeds and the damaged golden fixtures
# (native test tool, not shipped). Built on demand (cmake --build <dir> --target make_sample): its output is
# committed, and it follows the geometry writer's test interface, which may still change.
if(VI_WINDOWS OR VI_FUZZ OR NOT TARGET vi_y3d_writer)
    return()
endif()
add_executable(make_sample EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/make_sample.cpp
               ${CMAKE_CURRENT_LIST_DIR}/make_sample_seeds.cpp ${CMAKE_CURRENT_LIST_DIR}/make_sample_scene.cpp)
target_link_libraries(make_sample PRIVATE vi_y3d_writer vi_options)
target_compile_options(make_sample PRIVATE -Wno-missing-field-initializers)
if(TARGET vi_geometry_writer)
    target_link_libraries(make_sample PRIVATE vi_geometry_writer)
    target_compile_definitions(make_sample PRIVATE VI_SAMPLE_GEOMETRY)
endif()
