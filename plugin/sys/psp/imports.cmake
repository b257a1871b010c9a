# parlando_import_stubs(<target> TABLE <nids> HEADER <declarations>): an object library with
# one import stub per firmware call HEADER declares, from the NID table TABLE. The build
# stops on a call without a NID or a NID without a declaration.
function(parlando_import_stubs target)
  cmake_parse_arguments(S "" "TABLE;HEADER" "" ${ARGN})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}.S)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DTABLE=${S_TABLE} -DHEADER=${S_HEADER} -DOUTPUT=${output}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/generate_import_stubs.cmake
    DEPENDS ${S_TABLE} ${S_HEADER} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/generate_import_stubs.cmake
    COMMENT "Import stubs ${target}")
  add_library(${target} OBJECT ${output})
endfunction()
