# y3d_dump: the object-file reader's view of a file as JSON (native only; tests use it for golden files).
if(VI_WINDOWS OR VI_FUZZ OR NOT TARGET vi_y3d)
    return()
endif()
add_executable(y3d_dump ${CMAKE_CURRENT_LIST_DIR}/y3d_dump.cpp)
target_link_libraries(y3d_dump PRIVATE vi_y3d vi::cryptopp vi_options)
if(TARGET vi_geometry)
    target_link_libraries(y3d_dump PRIVATE vi_geometry)
    target_compile_definitions(y3d_dump PRIVATE VI_DUMP_GEOMETRY)
endif()

# Golden dumps: y3d_dump of each committed fixture must equal the JSON kept beside it.
if(TARGET vi_geometry)
    set(_y3d_goldens samples/sample.dexalo tests/y3d/golden/damaged.dexalo tests/y3d/golden/bad_signature.dexalo)
    foreach(_file ${_y3d_goldens})
        get_filename_component(_name ${_file} NAME_WE)
        add_test(NAME y3d_dump_golden_${_name}
                 COMMAND ${CMAKE_COMMAND} -DDUMP=$<TARGET_FILE:y3d_dump> -DINPUT=${CMAKE_SOURCE_DIR}/${_file}
                         -DGOLDEN=${CMAKE_SOURCE_DIR}/${_file}.json
                         -DACTUAL=${CMAKE_BINARY_DIR}/y3d_golden/${_name}.json.actual
                         -P ${CMAKE_SOURCE_DIR}/tests/y3d/compare_dump.cmake)
    endforeach()
endif()
