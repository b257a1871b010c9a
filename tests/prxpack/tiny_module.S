/* A module small enough to read whole: one import, the system library's exports, and one
   relocation of each kind the packer keeps or drops, a little bss. Variants by -D: NO_MODULE_INFO, TRAP,
   DOUBLE, WEAK_UNDEFINED. */
    .set noreorder
    .set nomacro
    .text
    .globl module_start
module_start:
    lui   $v0, %hi(counter)             /* HI16 */
    lw    $v1, %lo(counter)($v0)        /* LO16 */
    jal   sceKernelDelayThread          /* 26 */
    nop
    lw    $v1, %gp_rel(counter)($gp)    /* GPREL16: final once linked */
    b     elsewhere                     /* PC16: final once linked */
    nop
#ifdef TRAP
    teq   $zero, $zero
#endif
#ifdef DOUBLE
    .word 0xD4400000                    /* ldc1 $f0, 0($v0), which soft float never writes */
#endif
    .section .text.more, "ax", @progbits
elsewhere:
    jr    $ra
    nop

    .data
    .align 2
counter:
    .word module_start                  /* 32 */
#ifdef WEAK_UNDEFINED
    .weak missingRoutine
    .word missingRoutine
#endif
    .bss
    .align 2
scratch:
    .space 16

#ifndef NO_MODULE_INFO
    .section .rodata.sceModuleInfo, "a"
    .align 4
module_info:
    .hword 0
    .byte 0, 1
    .ascii "tiny"
    .space 24
    .word _gp, parlandoExportsTop, parlandoExportsEnd, parlandoImportsTop, parlandoImportsEnd
#endif
    .section .rodata.sceResident, "a"
    .align 2
entries:
    .word 0xD632ACDB, 0xF01D73A7, module_start, module_info
library:
    .asciz "ThreadManForUser"
    .section .rodata.sceNid, "a"
    .align 2
nids:
    .word 0xCEADEB47
    .section .lib.ent, "a", @progbits
    .word 0
    .hword 0, 0x8000
    .byte 4, 1
    .hword 1
    .word entries
    .section .lib.stub, "a", @progbits
    .word library, 0x40010000
    .byte 5, 0
    .hword 1
    .word nids, stubs
    .section .sceStub.text, "ax", @progbits
stubs:
    .globl sceKernelDelayThread
sceKernelDelayThread:
    jr    $ra
    nop
    .word counter                       /* 32 inside a stub: the loader rewrites stubs */
