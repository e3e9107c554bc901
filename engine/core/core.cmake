# Engine context, start and stop, resource manager and the default file loaders.
target_sources(vi_engine_portable PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/resource_context.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scene_math.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loader_registry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/release_cache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loaded_part.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_read.cpp)
if(VI_WINDOWS)
    target_sources(vi_engine PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/all_globals.cpp
        ${CMAKE_CURRENT_LIST_DIR}/engine_start.cpp
        ${CMAKE_CURRENT_LIST_DIR}/critical_section.cpp
        ${CMAKE_CURRENT_LIST_DIR}/builtin_textures.cpp
        ${CMAKE_CURRENT_LIST_DIR}/default_loaders.cpp
        ${CMAKE_CURRENT_LIST_DIR}/file_loader.cpp
        ${CMAKE_CURRENT_LIST_DIR}/file_search.cpp)
endif()
