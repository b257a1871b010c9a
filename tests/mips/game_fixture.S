/* A small stand-in of the two games' code on the emulated processor.

   For each game, pieces of code to be copied to fixed addresses of the game's main module as
   linked at 0x08804000: each hook site's original instruction words, followed by a jump out
   of the game. gameCodeRun enters the game at a site with every register taken from a block
   of 32 words and, when the game leaves, stores every register into another block. k0 and k1
   belong to this harness (the kernel's registers, which no game code keeps): k1 addresses its
   blocks, and the jump out sets k0 to the path the game took (1 at site 4's branch target,
   0 everywhere else).

   The routines the games call at sites 2, 8 and 9 store every register as they are entered
   into gameRoutineEntry, with the routine's number in the k0 slot, and return values made from
   their arguments only. */

    .set noreorder
    .set noat
    .set nomacro
    .option pic0

#define K0_SLOT (4 * 26)
#define HOST_AFTER 48

    .macro store_all base, list:vararg
    .irp n, \list
    sw    $\n, 4 * \n(\base)
    .endr
    .endm

#define ALL_BUT_K 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,28,29,30,31

    .data
    .align 2
/* The host's callee-saved registers while the game runs, then the block for the registers
   after it. */
hostState:
    .space 52

    .globl gameRoutineEntry
gameRoutineEntry:
    .space 128

    .text
/* void gameCodeRun(const uint32_t before[32], uint32_t after[32], uint32_t address) */
    .globl gameCodeRun
    .type gameCodeRun, @function
    .align 2
gameCodeRun:
    lui   $t0, %hi(hostState)
    addiu $t0, $t0, %lo(hostState)
    sw    $s0, 0($t0)
    sw    $s1, 4($t0)
    sw    $s2, 8($t0)
    sw    $s3, 12($t0)
    sw    $s4, 16($t0)
    sw    $s5, 20($t0)
    sw    $s6, 24($t0)
    sw    $s7, 28($t0)
    sw    $gp, 32($t0)
    sw    $sp, 36($t0)
    sw    $fp, 40($t0)
    sw    $ra, 44($t0)
    sw    $a1, HOST_AFTER($t0)
    addu  $k1, $a0, $zero
    addu  $k0, $a2, $zero
    .irp n, ALL_BUT_K
    lw    $\n, 4 * \n($k1)
    .endr
    jr    $k0
    nop
    .size gameCodeRun, . - gameCodeRun

/* Where the game leaves: k0 already holds the path. */
    .type gameLeaves, @function
gameLeaves:
    lui   $k1, %hi(hostState)
    addiu $k1, $k1, %lo(hostState)
    lw    $k1, HOST_AFTER($k1)
    store_all $k1, 0,ALL_BUT_K,26
    lui   $t0, %hi(hostState)
    addiu $t0, $t0, %lo(hostState)
    lw    $s0, 0($t0)
    lw    $s1, 4($t0)
    lw    $s2, 8($t0)
    lw    $s3, 12($t0)
    lw    $s4, 16($t0)
    lw    $s5, 20($t0)
    lw    $s6, 24($t0)
    lw    $s7, 28($t0)
    lw    $gp, 32($t0)
    lw    $sp, 36($t0)
    lw    $fp, 40($t0)
    lw    $ra, 44($t0)
    jr    $ra
    nop
    .size gameLeaves, . - gameLeaves

/* The games' routines. */
    .macro routine name, number
    .type \name, @function
\name:
    lui   $k1, %hi(gameRoutineEntry)
    addiu $k1, $k1, %lo(gameRoutineEntry)
    store_all $k1, 0,ALL_BUT_K
    addiu $k0, $zero, \number
    sw    $k0, K0_SLOT($k1)
    .endm

/* Site 2's dialog switch sound: its volume in t0, its arguments in a0, a2 and a3. */
    routine gameSwitchSound, 2
    xor   $v0, $a0, $t0
    jr    $ra
    addu  $v1, $a2, $a3
    .size gameSwitchSound, . - gameSwitchSound

/* ao's own voice, the call site 8 holds. */
    routine gameOwnVoice, 8
    jr    $ra
    addiu $v0, $a0, 1
    .size gameOwnVoice, . - gameOwnVoice

/* Site 9's once-a-frame routine: its argument in a0. */
    routine gameFrame, 9
    xor   $v0, $a0, $s1
    jr    $ra
    addiu $v1, $zero, 9
    .size gameFrame, . - gameFrame

/* The pieces: address, word count, words; a zero address ends a game's list. */
    .macro piece address
    .word \address
    .word (9f - 8f) / 4
8:
    .endm
    .macro end_piece
9:
    .endm

    .macro leave path
    j     gameLeaves
    addiu $k0, $zero, \path
    .endm

/* The sites both games share, at `game`'s addresses. */
    .macro common_sites s0, s1, s2, s3, s5, s6, s7, s9
    piece \s0                   /* voice code: a1 = letter, s0 = its address, s3 = number */
    addu  $a0, $a1, $zero
    addu  $a2, $s3, $zero
    leave 0
    end_piece
    piece \s1                   /* text sound: t0 = volume */
    addiu $t0, $zero, 100
    addu  $t1, $a0, $zero
    leave 0
    end_piece
    piece \s2                   /* dialog switch: the sound routine, volume in the delay slot */
    jal   gameSwitchSound
    addiu $t0, $zero, 100
    leave 0
    end_piece
    piece \s3                   /* script command: v1 = command, dispatch index v1 * 8 + v0 */
    sll   $v1, $v1, 3
    addu  $v1, $v1, $v0
    leave 0
    end_piece
    piece \s5                   /* controller: button word at sp + 4, byte at sp + 9 */
    lw    $a0, 4($sp)
    lbu   $v1, 9($sp)
    addu  $a2, $a0, $zero
    leave 0
    end_piece
    piece \s6                   /* tick counter: a0 = the game structure */
    addu  $a1, $zero, $zero
    addu  $v0, $t1, $zero
    leave 0
    end_piece
    piece \s7                   /* dialog close */
    addu  $v0, $v0, $v1
    addu  $t1, $zero, $zero
    leave 0
    end_piece
    piece \s9                   /* frame: the routine, its argument in the delay slot */
    jal   gameFrame
    addu  $a0, $s1, $zero
    leave 0
    end_piece
    .endm

    .section .rodata
    .align 2
    .globl gameCodeZero
gameCodeZero:
    common_sites 0x088F4C54, 0x088F652C, 0x088F6408, 0x0880A010, 0x089DD550, 0x0883DAE0, 0x088F4FB4, 0x08A1D58C
    piece 0x088F4B3C            /* text character: branch forward to the character path */
    beq   $v0, $zero, 1f
    addiu $v0, $zero, 0x23
    leave 0
1:  leave 1
    end_piece
    .word 0

    .globl gameCodeAo
gameCodeAo:
    common_sites 0x088FC7DC, 0x088FDA4C, 0x088FD868, 0x0880A09C, 0x08A02C68, 0x0883F14C, 0x088FC640, 0x08A42CB0
    piece 0x088FC300 - 8        /* text character: branch back to the character path */
1:  leave 1
    beq   $v0, $zero, 1b
    addiu $v0, $zero, 0x23
    leave 0
    end_piece
    piece 0x088FC3E8            /* the game's own voice */
    jal   gameOwnVoice
    addu  $a0, $s3, $zero
    leave 0
    end_piece
    .word 0
