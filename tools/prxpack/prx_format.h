// What the handheld's loader reads in a relocatable user module.
#pragma once

#include <cstdint>

namespace prxpack {

inline constexpr uint16_t ElfTypePrx = 0xFFA0;
inline constexpr uint32_t SectionPrxRelocations = 0x700000A0;
// The image follows the ELF header and the one program header, at a 16-byte boundary.
inline constexpr uint32_t ImageFileOffset = 0x60;
inline constexpr uint32_t ImageAlign = 0x10;
inline constexpr uint32_t SegmentReadExecute = 5;
inline constexpr uint32_t KernelModuleAddressBit = 0x80000000;
// The loader places a user module in user memory (0x08800000 to 0x0A000000): no larger image loads.
inline constexpr uint32_t UserMemoryBytes = 0x01800000;
inline constexpr char UserMemoryText[] = "the 24 MiB of user memory";

// Relocation kinds. The loader applies 32, 26, HI16 and LO16; GPREL16 and PC16 are final once
// linked; NONE does nothing.
inline constexpr uint32_t RelocationNone = 0;
inline constexpr uint32_t Relocation32 = 2;
inline constexpr uint32_t Relocation26 = 4;
inline constexpr uint32_t RelocationHi16 = 5;
inline constexpr uint32_t RelocationLo16 = 6;
inline constexpr uint32_t RelocationGpRel16 = 7;
inline constexpr uint32_t RelocationPc16 = 10;

inline constexpr char ModuleInfoSection[] = ".rodata.sceModuleInfo";
// The loader rewrites every stub, so relocations inside them must not reach it.
inline constexpr char StubRelocationSection[] = ".rel.sceStub.text";

// The module information record.
inline constexpr uint32_t ModuleInfoBytes = 52;
inline constexpr uint32_t ModuleInfoNameBytes = 28;
inline constexpr uint16_t ModuleAttributeKernel = 0x1000;
enum ModuleInfoField : uint32_t {
    ModuleInfoAttributes = 0,
    ModuleInfoVersionMinor = 2,
    ModuleInfoVersionMajor = 3,
    ModuleInfoName = 4,
    ModuleInfoGp = 32,
    ModuleInfoExportsTop = 36,
    ModuleInfoExportsEnd = 40,
    ModuleInfoImportsTop = 44,
    ModuleInfoImportsEnd = 48,
};

// Export and import records; their size fields count 32-bit words.
inline constexpr uint32_t ExportRecordMinWords = 4;
inline constexpr uint32_t ImportRecordMinWords = 5;
inline constexpr uint32_t ImportRecordMaxWords = 7;
inline constexpr uint32_t StubBytes = 8;
inline constexpr uint32_t StubReturnWord = 0x03E00008;  // jr ra; its delay slot holds a nop

// The system library's entries.
inline constexpr uint32_t ModuleStartNid = 0xD632ACDB;
inline constexpr uint32_t ModuleStopNid = 0xCEE8593C;
inline constexpr uint32_t ModuleInfoNid = 0xF01D73A7;

}  // namespace prxpack
