# Textures: the Texture_ resource, image decoding, the default texture-file loader and the memory stream.
if(VI_WINDOWS)
    target_sources(vi_engine PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/blob_stream.cpp
        ${CMAKE_CURRENT_LIST_DIR}/texture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/texture_calls.cpp
        ${CMAKE_CURRENT_LIST_DIR}/texture_decode.cpp
        ${CMAKE_CURRENT_LIST_DIR}/texture_file_loader.cpp)
    target_link_libraries(vi_engine PUBLIC d3dx9)
endif()
