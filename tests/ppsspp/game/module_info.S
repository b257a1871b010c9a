/* The test game's module information record: user mode, version 1.0, its name, and the bounds
   of its (empty) export and its import tables, which the linker script provides. */
    .section .rodata.sceModuleInfo, "a", @progbits
    .align 4
    .globl module_info
module_info:
    .hword 0
    .byte 0, 1
    .ascii "parlando_test_game"
    .space 28 - 18
    .word _gp, gameExportsTop, gameExportsEnd, gameImportsTop, gameImportsEnd
