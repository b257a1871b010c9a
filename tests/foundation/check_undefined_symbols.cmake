# Fails when the plug-in library needs a symbol beyond the firmware calls declared in the
# boundary header, the C runtime's memory and string functions, the stream decoder's ov_*
# calls and the plug-in's own target boundary (parlando::sys).
# NM: the toolchain's nm, which reads the target's objects (plain nm when not given).
# LIBRARY: an archive, or object files separated by "|".
if(NOT NM)
  set(NM nm)
endif()
string(REPLACE "|" ";" files "${LIBRARY}")
execute_process(COMMAND ${NM} --format=posix --undefined-only ${files} OUTPUT_VARIABLE undefined_listing RESULT_VARIABLE status)
execute_process(COMMAND ${NM} --format=posix --defined-only ${files} OUTPUT_VARIABLE defined_listing RESULT_VARIABLE status2)
if(NOT status EQUAL 0 OR NOT status2 EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()

function(symbols_of listing out)
  string(REPLACE "\n" ";" lines "${listing}")
  set(names "")
  foreach(line ${lines})
    if(line MATCHES "^([^ ]+) [A-Za-z]( |$)")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

symbols_of("${undefined_listing}" undefined)
symbols_of("${defined_listing}" defined)
file(READ ${FIRMWARE_HEADER} header)
string(REGEX MATCHALL "sce[A-Za-z0-9]+\\(" firmware_calls "${header}")
string(REPLACE "(" "" firmware_calls "${firmware_calls}")
set(runtime memcpy memmove memset memcmp strlen strcmp strncmp strcpy strncpy strchr strrchr)
# Defined by the linker itself: the base of MIPS position-dependent code's global pointer, and
# the global offset table through which x86-64 position-independent code takes the address of
# a routine defined in another file (the engine's thread entries).
set(linker_defined __gnu_local_gp _GLOBAL_OFFSET_TABLE_)

set(unexpected "")
foreach(symbol ${undefined})
  list(FIND defined "${symbol}" in_library)
  list(FIND firmware_calls "${symbol}" in_firmware)
  list(FIND runtime "${symbol}" in_runtime)
  list(FIND linker_defined "${symbol}" in_linker)
  if(in_library GREATER -1 OR in_firmware GREATER -1 OR in_runtime GREATER -1 OR in_linker GREATER -1)
    continue()
  endif()
  if(symbol MATCHES "^_ZN8parlando3sys" OR symbol MATCHES "^ov_" OR symbol MATCHES "^__(asan|ubsan|tsan|sanitizer)")
    continue()
  endif()
  list(APPEND unexpected "${symbol}")
endforeach()
list(REMOVE_DUPLICATES unexpected)
if(unexpected)
  message(FATAL_ERROR "the plug-in needs symbols beyond its boundary: ${unexpected}")
endif()
list(LENGTH undefined count)
message(STATUS "plug-in library: ${count} undefined references, all within the boundary")
