# Windows-free parts of textures and materials: per-device copies and pixel work.
target_sources(vi_engine_portable PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/device_data.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texture_pixels.cpp)
