# Runs FONTGEN [FLAG] FONT OUTPUT and fails unless OUTPUT is byte for byte the repository's TABLE.
execute_process(COMMAND ${FONTGEN} ${FLAG} ${FONT} ${OUTPUT} RESULT_VARIABLE status OUTPUT_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fontgen failed (${status}): ${said}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${TABLE} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${TABLE} is not what fontgen makes of ${FONT}: regenerate it with the command at its top")
endif()
