# Geometry decode benchmark (native; run a Release build). Needs the object-file reader and the test writers.
if(VI_WINDOWS OR VI_FUZZ OR NOT TARGET vi_y3d OR NOT TARGET vi_y3d_writer OR NOT TARGET vi_geometry_writer)
    return()
endif()
add_executable(geometry_decode ${CMAKE_CURRENT_LIST_DIR}/geometry_decode.cpp)
target_link_libraries(geometry_decode PRIVATE vi_geometry vi_geometry_writer vi_y3d vi_y3d_writer vi::bz2 vi_options)
