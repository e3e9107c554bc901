# make_builtin_textures: writes the built-in flare and glow images (native tool, not shipped; built on demand
# with --target make_builtin_textures, its output is committed under resources/textures).
if(VI_WINDOWS OR VI_FUZZ)
    return()
endif()
add_executable(make_builtin_textures EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/make_builtin_textures.cpp)
target_link_libraries(make_builtin_textures PRIVATE vi::zlib vi_options)
