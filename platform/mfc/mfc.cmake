# The MFC-like framework layer: application object, windows with message maps, strings, files.
target_sources(vi_platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/command_line_info.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cstring.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mem_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win_app.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wnd_class.cpp)
# WinMain as an object of its own: executables with an application object link it directly, since the run
# time's start-up code would not pull it from a static library.
add_library(vi_mfc_winmain OBJECT ${CMAKE_CURRENT_LIST_DIR}/win_main.cpp)
target_link_libraries(vi_mfc_winmain PRIVATE vi_platform vi_options)
