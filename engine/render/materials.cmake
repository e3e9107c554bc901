# Materials: the Material_ resource, descriptions and libraries, the default material-file loader.
if(VI_WINDOWS)
    target_sources(vi_engine PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/material.cpp
        ${CMAKE_CURRENT_LIST_DIR}/material_calls.cpp
        ${CMAKE_CURRENT_LIST_DIR}/material_library_calls.cpp
        ${CMAKE_CURRENT_LIST_DIR}/material_setup.cpp)
    target_link_libraries(vi_engine PUBLIC vi_material_format)
endif()
