# Device manager, device list and the device-reset thread, the suspend broadcast.
if(VI_WINDOWS)
    target_sources(vi_engine PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/device.cpp
        ${CMAKE_CURRENT_LIST_DIR}/device_list.cpp
        ${CMAKE_CURRENT_LIST_DIR}/device_manager.cpp
        ${CMAKE_CURRENT_LIST_DIR}/device_suspend.cpp)
endif()
