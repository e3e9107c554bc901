# Worker-thread object of the framework layer.
target_sources(vi_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/win_thread.h ${CMAKE_CURRENT_LIST_DIR}/win_thread.cpp)
