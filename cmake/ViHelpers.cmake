# Shared build helpers.

# vi_subdirectories(NAME...): adds the named subfolders of the current folder, in that order. A subfolder
# with a CMakeLists.txt that the list does not name stops configure, so nothing is left out unseen.
macro(vi_subdirectories)
    set(_vi_listed ${ARGN})
    file(GLOB _vi_children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(_vi_child ${_vi_children})
        get_filename_component(_vi_name ${_vi_child} NAME)
        if(IS_DIRECTORY ${_vi_child} AND EXISTS ${_vi_child}/CMakeLists.txt AND NOT _vi_name IN_LIST _vi_listed)
            message(FATAL_ERROR "${_vi_child} has a CMakeLists.txt that ${CMAKE_CURRENT_LIST_FILE} does not "
                                "name in vi_subdirectories")
        endif()
    endforeach()
    foreach(_vi_name ${_vi_listed})
        add_subdirectory(${_vi_name})
    endforeach()
endmacro()

# vi_no_fragments(GLOB...): sources are listed in each folder's CMakeLists.txt; a CMake fragment matching
# one of the patterns (relative to the current folder) would not be read, so it stops configure.
function(vi_no_fragments)
    foreach(pattern ${ARGN})
        file(GLOB found ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
        if(found)
            message(FATAL_ERROR "CMake fragments are not read; list their sources in the folder's "
                                "CMakeLists.txt: ${found}")
        endif()
    endforeach()
endfunction()

# Common warnings and, natively, sanitizers.
add_library(vi_options INTERFACE)
target_compile_options(vi_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(VI_WINDOWS)
    target_compile_definitions(vi_options INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
    target_link_options(vi_options INTERFACE -static -static-libgcc -static-libstdc++)
elseif(VI_FUZZ)
    # Everything is instrumented for coverage; fuzz_* executables link libFuzzer's main.
    target_compile_options(vi_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                                                -fno-sanitize-recover=undefined)
    target_link_options(vi_options INTERFACE -fsanitize=address,undefined)
    target_compile_definitions(vi_options INTERFACE FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
elseif(VI_SANITIZE)
    target_compile_options(vi_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                                -fno-omit-frame-pointer)
    target_link_options(vi_options INTERFACE -fsanitize=address,undefined)
endif()

# GoogleTest: the system's build natively, the source Debian installs under /usr/src/googletest when crossing.
if(VI_WINDOWS)
    if(NOT TARGET gtest)
        set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
        add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
    endif()
    set(VI_GTEST_LIBS gtest gmock gtest_main)
else()
    find_package(GTest REQUIRED)
    set(VI_GTEST_LIBS GTest::gtest GTest::gmock GTest::gtest_main)
endif()

# vi_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENV "K=V" ...] [TIMEOUT s] [WINE_OVERRIDES "d3d9="])
# One GoogleTest executable registered as one CTest test. Under the cross build it runs through Wine;
# WINE_OVERRIDES adds DLL overrides for that test only.
# A source that does not exist stops configure.
function(vi_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT;WINE_OVERRIDES" "SOURCES;LIBS;ENV;ARGS" ${ARGN})
    if(NOT T_SOURCES)
        message(FATAL_ERROR "vi_add_test(${name}): no SOURCES")
    endif()
    foreach(src ${T_SOURCES})
        get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        get_source_file_property(generated ${abs} GENERATED)
        if(NOT EXISTS ${abs} AND NOT generated)
            message(FATAL_ERROR "vi_add_test(${name}): source ${src} does not exist")
        endif()
    endforeach()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} ${VI_GTEST_LIBS} vi_options)
    add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set(env ${T_ENV} "VI_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "VI_BINARY_DIR=${CMAKE_BINARY_DIR}")
    if(T_WINE_OVERRIDES)
        list(APPEND env "VI_WINE_OVERRIDES=${T_WINE_OVERRIDES}")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# vi_add_fuzzer(fuzz_NAME SOURCES ... LIBS ...): a libFuzzer target, built only in the fuzz configuration
# (native clang, -DVI_FUZZ=ON). Its seed corpus lives in fuzz/corpus/<name without fuzz_>/.
function(vi_add_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    if(VI_WINDOWS OR NOT VI_FUZZ)
        return()
    endif()
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS} vi_options)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# vi_include_root(TARGET FOLDER): TARGET's include root is a folder of the build tree that holds FOLDER (a
# path under the source root, linked there) and nothing else. A library thus sees its own folder and the
# folders of the libraries it links, never the whole source tree: an include of a layer above fails to build.
function(vi_include_root target folder)
    string(REPLACE "/" "_" root_name ${folder})
    set(root ${CMAKE_BINARY_DIR}/include_roots/${root_name})
    if(NOT EXISTS ${root}/${folder})
        get_filename_component(parent ${root}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
