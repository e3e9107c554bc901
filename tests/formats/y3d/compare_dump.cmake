# Runs DUMP on INPUT and compares its output with GOLDEN. A differing output is written to ACTUAL (in the build
# tree). With UPDATE set, rewrites GOLDEN instead (a deliberate step when the expected dump changes).
execute_process(COMMAND ${DUMP} ${INPUT} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(UPDATE)
    file(WRITE ${GOLDEN} "${out}")
    return()
endif()
file(READ ${GOLDEN} golden)
if(NOT out STREQUAL golden)
    file(WRITE ${ACTUAL} "${out}")
    message(FATAL_ERROR "dump of ${INPUT} differs from ${GOLDEN} (written to ${ACTUAL}; exit code ${rc})")
endif()
file(REMOVE ${ACTUAL})
