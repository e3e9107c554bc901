# Model build benchmark: bucket splitting, attribute sort and crease smoothing of a large model.
add_executable(bench_model_build ${CMAKE_CURRENT_LIST_DIR}/model_build.cpp)
target_link_libraries(bench_model_build PRIVATE vi_engine_portable vi_options)
# The same sizes built as device meshes (cross build; run under scripts/wine-run.sh with a display).
if(VI_WINDOWS)
    add_executable(bench_model_build_device ${CMAKE_CURRENT_LIST_DIR}/model_build_device.cpp)
    target_link_libraries(bench_model_build_device PRIVATE vi_engine vi_options)
endif()
# One frame of about a million triangles by RenderScene against a bare draw loop (cross build, under Wine).
if(VI_WINDOWS)
    add_executable(bench_frame_render ${CMAKE_CURRENT_LIST_DIR}/frame_render.cpp)
    target_link_libraries(bench_frame_render PRIVATE vi_engine vi_options)
endif()
