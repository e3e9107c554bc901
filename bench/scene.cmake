# Model build benchmark: bucket splitting, attribute sort and crease smoothing of a large model.
add_executable(bench_model_build ${CMAKE_CURRENT_LIST_DIR}/model_build.cpp)
target_link_libraries(bench_model_build PRIVATE vi_engine_portable vi_options)
