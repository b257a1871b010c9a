/* The module as the handheld's loader takes it: one image from address 0, relocations kept
   (ld -q) for the packer. The module information record comes before the read-only data, which
   would otherwise take it in; the import stubs follow the code; gp is the loader's usual value
   behind the data, though nothing is addressed through it (-G0). */
OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(module_start)
SECTIONS
{
  . = 0;
  .text : { *(.text .text.*) }
  .sceStub.text : { *(.sceStub.text) }
  .lib.ent : { parlandoExportsTop = .; KEEP(*(.lib.ent)) parlandoExportsEnd = .; }
  .lib.stub : { parlandoImportsTop = .; KEEP(*(.lib.stub)) parlandoImportsEnd = .; }
  .rodata.sceModuleInfo : { KEEP(*(.rodata.sceModuleInfo)) }
  .rodata.sceResident : { KEEP(*(.rodata.sceResident)) }
  .rodata.sceNid : { KEEP(*(.rodata.sceNid)) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.* .sdata .sdata.*) }
  _gp = ALIGN(16) + 0x7ff0;
  .bss : { *(.sbss .sbss.* .bss .bss.* COMMON) }
  /DISCARD/ : { *(.reginfo) *(.MIPS.abiflags) *(.MIPS.options) *(.pdr) *(.comment) *(.note*)
                *(.eh_frame*) *(.gnu.attributes) *(.mdebug*) *(.gcc_compiled_long*) }
}
