/* The hook sites' register-level entries on the handheld (32-bit little-endian MIPS).

   The game reaches an entry through the JAL that the patcher wrote at the site, so ra holds
   the word after the JAL's delay slot. An entry takes a 16-byte aligned frame below the game's
   stack pointer, stores every game register into the HookRegisters record in that frame, runs
   the site's portable handler on it (the handler column of the site's row in the hook table),
   reloads the game's registers from the record and resumes
   the game where the record says (continueAddress, ra unless the handler changed it).

   Sites 0-7 resume through ra, so ra then holds the resume address; the JAL already replaced
   the game's ra, which the game does not hold at these sites. Site 2 calls the game's saved
   sound routine between the handler's two parts, with the game's registers as the first part
   left them. Site 9 goes on into the game's saved frame routine with the game's own ra and
   a0, through a1, an argument register the routine does not take.

   The assembler may not use at behind our back (noat, nomacro). k0 and k1 are the kernel's:
   stored into the record like the others, never reloaded. Handlers are called through t9
   (position-independent code expects its own address there) with the record's address in a0
   as their only argument and a 16-byte argument area below the record (o32 callees may use
   it), so the entries serve the handheld's EABI and the emulated build's o32 alike. */

    .set noreorder
    .set noat
    .set nomacro
    .text

#define RECORD 16
#define REG(n) (RECORD + 4 * (n))
#define CONTINUE (RECORD + 128)
#define FRAME 160
#define SLACK 16
/* The hook table's rows (sys/hook_site.h, checked in hook_entries.cpp). */
#define ROW 28
#define HANDLER 0
#define AFTER 4
#define SAVE_SLOT 8

/* Takes the frame and fills the record; the game's sp and at are stored from where the first
   instructions parked them. */
    .macro store_game_registers
    addiu $sp, $sp, -(FRAME + SLACK)
    sw    $at, 0($sp)
    addiu $at, $sp, 15
    srl   $at, $at, 4
    sll   $at, $at, 4
    sw    $v0, REG(2)($at)
    lw    $v0, 0($sp)
    sw    $v0, REG(1)($at)
    addiu $v0, $sp, FRAME + SLACK
    sw    $v0, REG(29)($at)
    addu  $sp, $at, $zero
    sw    $zero, REG(0)($sp)
    .irp n, 3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,30,31
    sw    $\n, REG(\n)($sp)
    .endr
    sw    $ra, CONTINUE($sp)
    .endm

/* Loads column `column` of site `site`'s row of the hook table into t9. */
    .macro load_column site, column
    lui   $t9, %hi(parlandoHookTable)
    lw    $t9, %lo(parlandoHookTable)($t9)
    lw    $t9, (ROW * \site + \column)($t9)
    .endm

/* Runs the routine in column `column` of site `site`'s row on the record. */
    .macro call_handler site, column
    load_column \site, \column
    jalr  $t9
    addiu $a0, $sp, RECORD
    .endm

/* Reloads every game register but sp and ra, and those named after the list. */
    .macro load_registers list:vararg
    .irp n, \list
    lw    $\n, REG(\n)($sp)
    .endr
    .endm

    .macro resume_at_continue
    load_registers 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,28,30
    lw    $ra, CONTINUE($sp)
    jr    $ra
    lw    $sp, REG(29)($sp)
    .endm

    .macro entry name
    .globl \name
    .type \name, @function
    .align 2
\name:
    .endm

/* Sites 0, 1, 3, 4, 5, 6 and 7: handler, then back into the game. */
    .macro plain_entry name, site
    entry \name
    store_game_registers
    call_handler \site, HANDLER
    resume_at_continue
    .size \name, . - \name
    .endm

    plain_entry parlandoHookEntry0, 0
    plain_entry parlandoHookEntry1, 1
    plain_entry parlandoHookEntry3, 3
    plain_entry parlandoHookEntry4, 4
    plain_entry parlandoHookEntry5, 5
    plain_entry parlandoHookEntry6, 6
    plain_entry parlandoHookEntry7, 7

/* Site 2, the one with an after-part: the first part sets the sound's volume in t0; the game's
   saved routine then runs with the game's registers on this frame; what a call may change comes
   back from it into the record; then the after-part. */
    entry parlandoHookEntry2
    store_game_registers
    call_handler 2, HANDLER
    load_registers 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,28,30
    load_column 2, SAVE_SLOT
    lw    $t9, 0($t9)
    jalr  $t9
    nop
    .irp n, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,24,25
    sw    $\n, REG(\n)($sp)
    .endr
    call_handler 2, AFTER
    resume_at_continue
    .size parlandoHookEntry2, . - parlandoHookEntry2

/* Site 9: the handler puts the game's frame routine in continueAddress; the routine is entered
   as the game's own JAL would have entered it. */
    entry parlandoHookEntry9
    store_game_registers
    call_handler 9, HANDLER
    load_registers 1,2,3,4,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,28,30,31
    lw    $a1, CONTINUE($sp)
    jr    $a1
    lw    $sp, REG(29)($sp)
    .size parlandoHookEntry9, . - parlandoHookEntry9
