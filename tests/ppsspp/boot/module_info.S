/* The boot module's information record: kernel mode, so that the emulator places it outside user
   memory as the firmware's own loader lies; version 1.0, its name and its table bounds. */
    .section .rodata.sceModuleInfo, "a", @progbits
    .align 4
    .globl module_info
module_info:
    .hword 0x1000
    .byte 0, 1
    .ascii "parlando_test_boot"
    .space 28 - 18
    .word _gp, bootExportsTop, bootExportsEnd, bootImportsTop, bootImportsEnd
