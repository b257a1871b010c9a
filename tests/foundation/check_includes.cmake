# Fails when an include of the plug-in or the host breaks the layering:
#   - every quoted include names a file from one of the two roots, plugin/ or host/, and from
#     exactly one of them, so no name can resolve to another file than the one meant;
#   - the plug-in's code includes only the plug-in's files, its desktop target layer also the
#     firmware stand-in's (host/firmware/);
#   - the boundary (plugin/sys/) includes nothing from core/, game/ or playback/.
# SOURCE_DIR: the project's top folder.
set(plugin_root ${SOURCE_DIR}/plugin)
set(host_root ${SOURCE_DIR}/host)
file(GLOB_RECURSE sources ${plugin_root}/*.h ${plugin_root}/*.cpp ${plugin_root}/*.S
                          ${host_root}/*.h ${host_root}/*.cpp)

set(faults "")
foreach(source ${sources})
  file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    set(roots "")
    if(EXISTS ${plugin_root}/${included})
      list(APPEND roots plugin)
    endif()
    if(EXISTS ${host_root}/${included})
      list(APPEND roots host)
    endif()
    list(LENGTH roots found)
    if(NOT found EQUAL 1)
      list(APPEND faults "${name}: \"${included}\" is found in ${found} of the roots plugin/ and host/")
    elseif(name MATCHES "^plugin/" AND roots STREQUAL "host"
           AND NOT (name MATCHES "^plugin/sys/desktop/" AND included MATCHES "^firmware/"))
      list(APPEND faults "${name}: the plug-in includes the host's \"${included}\"")
    elseif(name MATCHES "^plugin/sys/" AND included MATCHES "^(core|game|playback)/")
      list(APPEND faults "${name}: the boundary includes \"${included}\" from above it")
    endif()
  endforeach()
endforeach()

if(faults)
  string(REPLACE ";" "\n  " listed "${faults}")
  message(FATAL_ERROR "includes out of their layer:\n  ${listed}")
endif()
list(LENGTH sources count)
message(STATUS "includes of ${count} files: each from one root, none from above its layer")
