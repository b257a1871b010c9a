# The module parlando.prx: the portable plug-in, the handheld's target layer, the module's
# runtime, the import stubs, Tremor and libogg, linked from address 0 with the relocations kept
# and packed by prxpack; ctest checks the packed module.
enable_language(ASM)
include(ExternalProject)
include(${CMAKE_CURRENT_SOURCE_DIR}/imports.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/tremor.cmake)

# The packer and checker run on this machine: built with its own compiler.
ExternalProject_Add(prxtools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/prxpack
  BINARY_DIR ${CMAKE_BINARY_DIR}/prxtools
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/prxtools/prxpack ${CMAKE_BINARY_DIR}/prxtools/prxcheck)
set(PARLANDO_PRXPACK ${CMAKE_BINARY_DIR}/prxtools/prxpack PARENT_SCOPE)
set(PARLANDO_PRXCHECK ${CMAKE_BINARY_DIR}/prxtools/prxcheck PARENT_SCOPE)
set(prxpack ${CMAKE_BINARY_DIR}/prxtools/prxpack)
set(prxcheck ${CMAKE_BINARY_DIR}/prxtools/prxcheck)

# The C library of handheld programs; its loops must stay loops, not calls of themselves.
add_library(parlando_psp_runtime STATIC
  runtime/bytes.cpp runtime/heap.cpp runtime/module_heap.cpp runtime/division.cpp runtime/sort.cpp
  runtime/setup_pause.cpp runtime/c_library.cpp)
target_include_directories(parlando_psp_runtime PUBLIC ${PROJECT_SOURCE_DIR}/plugin)
target_compile_options(parlando_psp_runtime PRIVATE -fno-builtin -fno-tree-loop-distribute-patterns)

parlando_import_stubs(parlando_firmware_stubs TABLE ${CMAKE_CURRENT_SOURCE_DIR}/firmware_nids.txt
                      HEADER ${PROJECT_SOURCE_DIR}/plugin/sys/firmware.h)

file(GLOB module_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/plugin/core/*.cpp
  ${PROJECT_SOURCE_DIR}/plugin/game/*.cpp
  ${PROJECT_SOURCE_DIR}/plugin/game/generated/*.cpp
  ${PROJECT_SOURCE_DIR}/plugin/playback/*.cpp
  ${PROJECT_SOURCE_DIR}/plugin/playback/ogg/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
add_executable(parlando_module ${module_sources} hook_entries.S)
set_target_properties(parlando_module PROPERTIES OUTPUT_NAME parlando.elf SUFFIX ""
  LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/module.ld)
target_include_directories(parlando_module PRIVATE ${PROJECT_SOURCE_DIR}/plugin)
target_compile_options(parlando_module PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:-Wconversion -Wno-sign-conversion>)
# Unused routines (Tremor's comment queries, say) are left out.
target_link_options(parlando_module PRIVATE ${PARLANDO_PSP_LINK_OPTIONS}
  -Wl,-q -Wl,--gc-sections -Wl,-T,${CMAKE_CURRENT_SOURCE_DIR}/module.ld)
target_link_libraries(parlando_module PRIVATE parlando_firmware_stubs parlando_tremor parlando_psp_runtime)

set(module_prx ${CMAKE_BINARY_DIR}/parlando.prx)
add_custom_command(OUTPUT ${module_prx}
  COMMAND ${prxpack} $<TARGET_FILE:parlando_module> ${module_prx}
  DEPENDS parlando_module prxtools
  COMMENT "Packing parlando.prx")
add_custom_target(parlando_prx ALL DEPENDS ${module_prx})

add_test(NAME psp_module_check COMMAND ${prxcheck} --nids ${CMAKE_CURRENT_SOURCE_DIR}/firmware_nids.txt
  --elf $<TARGET_FILE:parlando_module> ${module_prx})
