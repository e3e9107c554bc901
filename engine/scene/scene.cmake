# Models, device meshes, lights and scene objects on Direct3D.
if(VI_WINDOWS)
    target_sources(vi_engine PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/zmx_mesh.cpp
        ${CMAKE_CURRENT_LIST_DIR}/model_device_data.cpp
        ${CMAKE_CURRENT_LIST_DIR}/model_draw.cpp
        ${CMAKE_CURRENT_LIST_DIR}/frame_scene.cpp
        ${CMAKE_CURRENT_LIST_DIR}/frame_renderer.cpp
        ${CMAKE_CURRENT_LIST_DIR}/model.cpp
        ${CMAKE_CURRENT_LIST_DIR}/model_variants.cpp
        ${CMAKE_CURRENT_LIST_DIR}/model_imports.cpp
        ${CMAKE_CURRENT_LIST_DIR}/model_smoothing.cpp
        ${CMAKE_CURRENT_LIST_DIR}/model_calls.cpp
        ${CMAKE_CURRENT_LIST_DIR}/subset_materials.cpp
        ${CMAKE_CURRENT_LIST_DIR}/material_merge.cpp
        ${CMAKE_CURRENT_LIST_DIR}/model_materials.cpp
        ${CMAKE_CURRENT_LIST_DIR}/light.cpp
        ${CMAKE_CURRENT_LIST_DIR}/object.cpp)
    target_link_libraries(vi_engine PUBLIC d3dx9 d3d9 vi_geometry)
endif()
