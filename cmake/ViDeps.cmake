# Third-party libraries as imported targets: vi::zlib, vi::bz2, vi::jpeg, vi::openjp2, vi::cryptopp.
# Natively they come from Debian's -dev packages; crossing, zlib from libz-mingw-w64-dev and the others from
# the prefix that scripts/setup-deps.sh cross-builds (VI_DEPS_PREFIX).

function(vi_import_lib target header_name lib_names)
    cmake_parse_arguments(D "" "" "HINTS;DEFS;SUFFIX" ${ARGN})
    find_path(${target}_INC ${header_name} HINTS ${D_HINTS} PATH_SUFFIXES include ${D_SUFFIX})
    find_library(${target}_LIB NAMES ${lib_names} HINTS ${D_HINTS} PATH_SUFFIXES lib)
    if(${target}_INC AND ${target}_LIB)
        add_library(vi::${target} UNKNOWN IMPORTED GLOBAL)
        set_target_properties(vi::${target} PROPERTIES IMPORTED_LOCATION ${${target}_LIB}
                                                       INTERFACE_INCLUDE_DIRECTORIES ${${target}_INC})
        if(D_DEFS)
            set_target_properties(vi::${target} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${D_DEFS}")
        endif()
    else()
        message(FATAL_ERROR "vi: ${target} not found (header ${header_name}); scripts/setup.sh installs it")
    endif()
endfunction()

if(VI_WINDOWS)
    # Without an explicit prefix, take the one the dependency script has built (if any).
    if(NOT VI_DEPS_PREFIX)
        execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/deps-prefix.sh OUTPUT_VARIABLE _prefix
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(_prefix AND EXISTS ${_prefix}/VERSIONS)
            set(VI_DEPS_PREFIX ${_prefix} CACHE PATH "" FORCE)
        endif()
    endif()
    # A new prefix (new versions) invalidates what was found in the old one.
    if(NOT "${VI_DEPS_PREFIX}" STREQUAL "${VI_DEPS_PREFIX_FOUND}")
        foreach(_t bz2 jpeg openjp2 cryptopp)
            unset(${_t}_INC CACHE)
            unset(${_t}_LIB CACHE)
        endforeach()
        set(VI_DEPS_PREFIX_FOUND "${VI_DEPS_PREFIX}" CACHE INTERNAL "")
    endif()
    set(_hints ${VI_DEPS_PREFIX})
    list(APPEND CMAKE_FIND_ROOT_PATH ${VI_DEPS_PREFIX})
    vi_import_lib(zlib zlib.h "libz.a;z")
    vi_import_lib(bz2 bzlib.h "libbz2.a;bz2" HINTS ${_hints})
    vi_import_lib(jpeg jpeglib.h "libjpeg.a;jpeg" HINTS ${_hints})
    vi_import_lib(openjp2 openjpeg.h "libopenjp2.a;openjp2" HINTS ${_hints} SUFFIX include/openjpeg-2.5
                  DEFS OPJ_STATIC)
    vi_import_lib(cryptopp cryptopp/md5.h "libcryptopp.a;cryptopp" HINTS ${_hints})
else()
    vi_import_lib(zlib zlib.h z)
    vi_import_lib(bz2 bzlib.h bz2)
    vi_import_lib(jpeg jpeglib.h jpeg)
    vi_import_lib(openjp2 openjpeg.h openjp2 SUFFIX include/openjpeg-2.5)
    vi_import_lib(cryptopp cryptopp/md5.h "cryptopp;crypto++")
endif()
