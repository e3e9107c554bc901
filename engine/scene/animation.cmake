# Key-frame animation: tracks, node matrices and the ZTAN, blob and 3D Studio builders (Windows-free).
target_sources(vi_engine_portable PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/anim_track.cpp
    ${CMAKE_CURRENT_LIST_DIR}/animation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/anim_chunk.cpp
    ${CMAKE_CURRENT_LIST_DIR}/anim_blob.cpp
    ${CMAKE_CURRENT_LIST_DIR}/anim_3ds.cpp)
