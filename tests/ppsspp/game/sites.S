/* The game's routines that hold the hook sites, shaped like the game stand-in's: a frame that
   keeps ra, the site's instruction with the one after it, and what the game does with the
   result. Each routine has a section of its own, which the linker script places so that the
   site's word lands on the game's site address. TICK_OFFSET is the game's tick counter offset;
   GAME_AO adds the site of the game's own voice.

   gameRun enters a routine with every register from a block of 32 words (k0, k1 and ra
   excepted) and stores every register into the same block when the routine returns. */

    .set noreorder
    .set noat
    .set nomacro

#define SOUND_TEXT 1
#define SOUND_SWITCH 2
#define CHARACTER_PATH_MARK 0x23

    .macro routine site, frame
    .section .site\site, "ax", @progbits
    .globl gameSiteRoutine\site
    .type gameSiteRoutine\site, @function
gameSiteRoutine\site:
    addiu $sp, $sp, -\frame
    sw    $ra, \frame - 4($sp)
    .endm

    .macro leave frame
    lw    $ra, \frame - 4($sp)
    jr    $ra
    addiu $sp, $sp, \frame
    .endm

    /* The control letter of a "#" sequence: a1 letter, s0 its address, s3 the number. */
    routine 0, 16
    addu  $a0, $a1, $zero
    addu  $a2, $s3, $zero
    leave 16

    /* The text sound, at full volume. Altered, the site holds a branch over the delay slot
       that keeps what the routine does: a game the plug-in must not patch. */
    routine 1, 16
#if ALTERED_SITE == 1
    b     1f
    addiu $t0, $zero, 100
1:  addiu $a0, $zero, SOUND_TEXT
#else
    addiu $t0, $zero, 100
    addiu $a0, $zero, SOUND_TEXT
#endif
    jal   gamePlaySound
    nop
    leave 16

    /* The page switch sound. */
    routine 2, 16
    addiu $t0, $zero, 100
    jal   gamePlaySound
    addiu $a0, $zero, SOUND_SWITCH
    leave 16

    /* Script dispatch: v1 = code, v0 = the command table; t1 = the command's entry. */
    routine 3, 16
    sll   $v1, $v1, 3
    addu  $v1, $v1, $v0
    lw    $t1, 0($v1)
    leave 16

    /* One text byte: v0 = 0 for a character; a3 = 1 character, 3 "#", 2 control byte. */
    routine 4, 16
    beq   $v0, $zero, 1f
    addiu $v0, $zero, CHARACTER_PATH_MARK
    addiu $a3, $zero, 2
    leave 16
1:  bne   $v1, $v0, 2f
    addiu $a3, $zero, 1
    addiu $a3, $zero, 3
2:  leave 16

    /* A controller read into the record on the stack; a2 = the buttons the game acts on. */
    routine 5, 32
    jal   gameReadController
    addu  $a0, $sp, $zero
    lw    $a0, 4($sp)
    lbu   $v1, 9($sp)
    addu  $a2, $a0, $zero
    leave 32

    /* Once a frame: a0 = the game structure, whose tick counter goes up by one. */
    routine 6, 16
    lw    $t1, TICK_OFFSET($a0)
    addiu $t1, $t1, 1
    sw    $t1, TICK_OFFSET($a0)
    addu  $a1, $zero, $zero
    addu  $v0, $t1, $zero
    leave 16

    /* Closing a message: v0 = the message slots, v1 = the slot's offset; the slot is cleared. */
    routine 7, 16
    addu  $v0, $v0, $v1
    addu  $t1, $zero, $zero
    sw    $t1, 0($v0)
    leave 16

#ifdef GAME_AO
    /* The game plays its own voice for a voice code: s3 = the number. */
    routine 8, 16
    jal   gamePlayOwnVoice
    addu  $a0, $s3, $zero
    leave 16
#endif

    /* Once a frame: present the frame numbered s1. */
    routine 9, 16
    jal   gamePresentFrame
    addu  $a0, $s1, $zero
    leave 16

/* The caller's registers that a call keeps, each in the slot of its number in callerState;
   slot 0 holds the register block. */
    .macro caller_registers op
    .irp n, 16,17,18,19,20,21,22,23,28,29,30,31
    \op    $\n, 4 * \n($t0)
    .endr
    .endm

/* void gameRun(uint32_t registers[32], uint32_t routine) */
    .text
    .globl gameRun
    .type gameRun, @function
gameRun:
    lui   $t0, %hi(callerState)
    addiu $t0, $t0, %lo(callerState)
    caller_registers sw
    sw    $a0, 0($t0)
    addu  $k1, $a0, $zero
    addu  $k0, $a1, $zero
    .irp n, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,28,29,30
    lw    $\n, 4 * \n($k1)
    .endr
    jalr  $k0
    nop
    lui   $k1, %hi(callerState)
    lw    $k1, %lo(callerState)($k1)
    .irp n, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,28,29,30,31
    sw    $\n, 4 * \n($k1)
    .endr
    lui   $t0, %hi(callerState)
    addiu $t0, $t0, %lo(callerState)
    caller_registers lw
    jr    $ra
    nop
    .size gameRun, . - gameRun

    .bss
    .align 2
callerState:
    .space 128
