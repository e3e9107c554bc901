# Runs DUMP on INPUT and expects the exit code RC: a clean refusal, not a crash.
execute_process(COMMAND ${DUMP} ${INPUT} OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc STREQUAL "${RC}")
    message(FATAL_ERROR "dump of ${INPUT} ended with ${rc}, not ${RC}: ${err}")
endif()
