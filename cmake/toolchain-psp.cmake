# The handheld: Debian's MIPS cross compiler in the handheld's calling convention (32-bit EABI,
# soft float, MIPS II), freestanding, position-dependent, no gp-relative data, no trap
# instructions (the emulator does not run them; division by zero is not checked).
#
# Every target of a build with this file compiles with these flags. A second executable for
# the handheld (a test game, say) in this build:
#   - links `parlando_psp_runtime` (memory and string functions, the heap, the division
#     helpers: the C library the handheld lacks) and a stub object made by
#     `parlando_import_stubs(<target> TABLE <nids> HEADER <declarations>)` (sys/psp/imports.cmake);
#   - links with ${PARLANDO_PSP_LINK_OPTIONS} and its own linker script (-T);
#   - `${PARLANDO_PRXPACK}` / `${PARLANDO_PRXCHECK}` are the packer and checker of relocatable
#     modules, built for this machine by the target `prxtools`.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(PARLANDO_PSP ON)

set(psp_triple mipsel-linux-gnu)
set(CMAKE_C_COMPILER ${psp_triple}-gcc)
set(CMAKE_CXX_COMPILER ${psp_triple}-g++)
set(CMAKE_ASM_COMPILER ${psp_triple}-gcc)
# Nothing links before the module's own runtime exists.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(PARLANDO_PSP_ABI_FLAGS "-mabi=eabi -mgp32 -mlong32 -msoft-float -march=mips2 -G0 -fno-pic -mno-abicalls -mno-check-zero-division")
# <atomic> reaches the C library's futex declarations, which have no system call numbers for
# this ABI; the module never waits on a futex.
set(PARLANDO_PSP_COMPILE_FLAGS "${PARLANDO_PSP_ABI_FLAGS} -ffreestanding -ffunction-sections -fdata-sections -DSYS_futex=4238")
set(CMAKE_C_FLAGS_INIT "${PARLANDO_PSP_COMPILE_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${PARLANDO_PSP_COMPILE_FLAGS} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_ASM_FLAGS_INIT "${PARLANDO_PSP_ABI_FLAGS}")
# The cross compiler's own libraries are o32: none of them may reach a handheld program.
set(PARLANDO_PSP_LINK_OPTIONS -nostdlib -nostartfiles -static -Wl,--build-id=none)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
