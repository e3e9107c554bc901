# Back buffers, views and render parameters: the planning and the maths without Windows, the Direct3D side
# and the engine calls with it.
target_sources(vi_engine_portable PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/back_buffer_plan.cpp)
if(VI_WINDOWS)
    target_sources(vi_engine PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/back_buffer.cpp
        ${CMAKE_CURRENT_LIST_DIR}/view_calls.cpp)
endif()
