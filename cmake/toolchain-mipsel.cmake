# Cross build for 32-bit little-endian MIPS, the handheld's kind of processor, with Debian's
# cross compiler. Programs run under user-mode emulation (qemu-mipsel), so ctest and test
# discovery work as on the desktop. The target libraries come from the root that
# scripts/install-deps.sh fills with Debian's mipsel packages.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)

set(mipsel_triple mipsel-linux-gnu)
set(CMAKE_C_COMPILER ${mipsel_triple}-gcc)
set(CMAKE_CXX_COMPILER ${mipsel_triple}-g++)
set(CMAKE_ASM_COMPILER ${mipsel_triple}-gcc)

set(PARLANDO_MIPSEL_ROOT /opt/parlando-mipsel/sysroot CACHE PATH "Root holding the mipsel builds of the libraries")
set(CMAKE_FIND_ROOT_PATH ${PARLANDO_MIPSEL_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_LIBDIR} "${PARLANDO_MIPSEL_ROOT}/usr/lib/${mipsel_triple}/pkgconfig:${PARLANDO_MIPSEL_ROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${PARLANDO_MIPSEL_ROOT}")

# The emulator's library root is the same root: its C library and loader match its libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mipsel -L ${PARLANDO_MIPSEL_ROOT})

# Position-dependent code: a game's J/JAL reaches only its own 256 MiB region, so the hook
# entries must sit low in the address space like the game, and they load addresses with
# lui/addiu as the handheld's module does. Libraries needed by libraries are found in the root.
set(mipsel_library_dirs "${PARLANDO_MIPSEL_ROOT}/lib/${mipsel_triple}:${PARLANDO_MIPSEL_ROOT}/usr/lib/${mipsel_triple}")
set(CMAKE_C_FLAGS_INIT "-fno-pie")
set(CMAKE_CXX_FLAGS_INIT "-fno-pie")
set(CMAKE_ASM_FLAGS_INIT "-fno-pie")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-no-pie -Wl,-rpath-link,${mipsel_library_dirs}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${mipsel_library_dirs}")
