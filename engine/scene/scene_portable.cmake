# Scene model logic without Windows: bucket planning, attribute sort, bounds, crease smoothing, light
# descriptions, object transforms, deformation and the model's small lists.
target_sources(vi_engine_portable PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/model_build_plan.cpp
    ${CMAKE_CURRENT_LIST_DIR}/attribute_sort.cpp
    ${CMAKE_CURRENT_LIST_DIR}/model_bounds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crease_smoothing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/light_desc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/object_transform.cpp
    ${CMAKE_CURRENT_LIST_DIR}/deformation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/model_records.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_lights.cpp)
