# Writes the import stubs of the firmware calls: cmake -DTABLE=<nids> -DHEADER=<declarations>
# -DOUTPUT=<file.S> -P generate_import_stubs.cmake. TABLE holds lines "library call NID"; every
# call HEADER declares (a name sce...( ) needs a row, and every row a declaration.
#
# Per library: a 5-word import record (its name, version 0 with attributes 0x4001, size 5, no
# variables, the call count, the NID list, the first stub), the NIDs in .rodata.sceNid and one
# 8-byte stub per call (jr ra; nop) that the loader rewrites into the firmware's call.
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${TABLE} rows REGEX "^[^#]")
file(READ ${HEADER} header)
string(REGEX MATCHALL "sce[A-Za-z0-9_]+\\(" declared "${header}")
string(REPLACE "(" "" declared "${declared}")

set(libraries "")
set(tabled "")
foreach(row ${rows})
  if(NOT row MATCHES "^([A-Za-z0-9_]+) +([A-Za-z0-9_]+) +(0x[0-9A-Fa-f]+) *$")
    message(FATAL_ERROR "${TABLE}: not \"library call NID\": ${row}")
  endif()
  set(library ${CMAKE_MATCH_1})
  set(call ${CMAKE_MATCH_2})
  if(call IN_LIST tabled)
    message(FATAL_ERROR "${TABLE}: ${call} has two rows")
  endif()
  if(NOT call IN_LIST declared)
    message(FATAL_ERROR "${TABLE}: ${call} has a NID but no declaration in ${HEADER}")
  endif()
  list(APPEND tabled ${call})
  if(NOT library IN_LIST libraries)
    list(APPEND libraries ${library})
  endif()
  list(APPEND calls_${library} ${call})
  list(APPEND nids_${library} ${CMAKE_MATCH_3})
endforeach()
foreach(call ${declared})
  if(NOT call IN_LIST tabled)
    message(FATAL_ERROR "${HEADER}: ${call} has no NID in ${TABLE}")
  endif()
endforeach()

set(text "/* Generated from ${TABLE}. */\n    .set noreorder\n")
foreach(library ${libraries})
  list(LENGTH calls_${library} count)
  list(JOIN nids_${library} ", " nid_words)
  string(APPEND text "
    .section .rodata.sceResident, \"a\"
.Lname_${library}:
    .asciz \"${library}\"
    .section .lib.stub, \"a\", @progbits
    .align 2
    .word .Lname_${library}, 0x40010000
    .byte 5, 0
    .hword ${count}
    .word .Lnids_${library}, .Lstubs_${library}
    .section .rodata.sceNid, \"a\"
    .align 2
.Lnids_${library}:
    .word ${nid_words}
    .section .sceStub.text, \"ax\", @progbits
    .align 2
.Lstubs_${library}:
")
  foreach(call ${calls_${library}})
    string(APPEND text "    .globl ${call}\n    .type ${call}, @function\n${call}:\n    jr $ra\n    nop\n    .size ${call}, 8\n")
  endforeach()
endforeach()
file(WRITE ${OUTPUT}.new "${text}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
