/*
 * Packs in two phases: packModule first checks the linked file and gathers what goes out, then
 * computes every offset and writes the bytes. imageExtent fixes the image size from the kept
 * sections, and checkPlaces and keptRelocations turn each relocation section into records for the
 * loader. The output order is headers, image, section headers, relocation records, section names.
 * Offsets are computed before the bytes are appended, so the layout code and the final insertions
 * must keep the same order.
 */
#include "pack.h"

#include <algorithm>
#include <map>

#include "prx_format.h"

namespace prxpack {
namespace {

// Chooses what becomes part of the image. Everything indexed, measured or copied later passes this
// test, so the section indexes in the output count kept sections alone.
bool kept(const Section& section) {
    return section.allocated() && (section.type == SectionProgramBits || section.type == SectionNoBits);
}

struct RelocationSection {
    const Section* source;
    uint32_t target;  // index of the target among the kept sections
    std::vector<uint8_t> records;
};

// A linked file's relocation offsets are addresses; each place is one word of the target.
void checkPlaces(const Section& section, const Section& target, const std::vector<Relocation>& all) {
    // The sum is taken in 64 bits because an offset such as 0xFFFFFFFE plus 4 would wrap to 2 and
    // pass. For a target covering 0x100 to 0x200 the last offset accepted is 0x1FC.
    for (const Relocation& r : all)
        if (r.kind() != RelocationNone && (r.offset < target.address || uint64_t(r.offset) + 4 > sectionEnd(target)))
            throw Failure(section.name + ": the relocation at " + hex(r.offset) + " lies outside " + target.name);
}

// The relocations the loader must apply to one section, or a Failure.
std::vector<uint8_t> keptRelocations(const ElfFile& elf, const Section& section, const std::vector<Relocation>& all) {
    if (section.link >= elf.sections.size()) throw Failure(section.name + " names no symbol table");
    const Section& symbols = elf.sections[section.link];
    std::vector<Relocation> applied;
    for (const Relocation& r : all) {
        const uint32_t kind = r.kind();
        if (kind == RelocationNone || kind == RelocationGpRel16 || kind == RelocationPc16) continue;
        // A symbol left undefined holds its final value (0) already.
        if (r.symbol() != 0 && symbolSection(elf, symbols, r.symbol()) == 0) continue;
        // This test comes after the skips above, so an unsupported kind against an undefined
        // symbol is dropped and not reported.
        if (kind != Relocation32 && kind != Relocation26 && kind != RelocationHi16 && kind != RelocationLo16)
            throw Failure(section.name + ": relocation kind " + std::to_string(kind) + " at " + hex(r.offset) +
                          " is not one the loader applies");
        applied.push_back(r);
    }
    // The loader completes each HI16 with the next relocation after it that is not a HI16.
    for (size_t i = 0; i < applied.size(); ++i) {
        // The pairing is checked on the filtered list, since that is the sequence the loader sees.
        // HI16, HI16, LO16 passes for both HI16s; HI16, 32, LO16 fails, because the 32 would be
        // taken as the partner.
        if (applied[i].kind() != RelocationHi16) continue;
        size_t next = i + 1;
        while (next < applied.size() && applied[next].kind() == RelocationHi16) ++next;
        if (next == applied.size() || applied[next].kind() != RelocationLo16)
            throw Failure(section.name + ": HI16 at " + hex(applied[i].offset) + " has no LO16 after it");
    }
    std::vector<uint8_t> records;
    for (const Relocation& r : applied) {
        // The address can be written unchanged as a segment offset because the image starts at 0.
        // Writing the kind alone drops the symbol index: an info word of 0x1205 goes out as 5.
        writeLe32(records, r.offset);
        writeLe32(records, r.kind());  // segment 0 for both the place and the value
    }
    return records;
}

struct Extent {
    uint32_t fileEnd, memoryEnd;  // word-aligned
};

// Where the kept sections end, each inside user memory and none over another, from address 0.
Extent imageExtent(const ElfFile& elf, const std::vector<const Section*>& image) {
    // An empty image would leave this at its maximum and fail the address test with a misleading
    // message; packModule refuses that case before calling.
    uint32_t lowest = UINT32_MAX;
    uint64_t fileEnd = 0, memoryEnd = 0;
    for (const Section* s : image) {
        if (sectionEnd(*s) > UserMemoryBytes)
            throw Failure(s->name + " at " + hex(s->address) + " of " + hex(s->size) + " bytes ends past " +
                          UserMemoryText);
        lowest = std::min(lowest, s->address);
        memoryEnd = std::max(memoryEnd, sectionEnd(*s));
        // Bss extends only the memory size. A bss section lying below file data still takes up
        // zero bytes in the file.
        if (s->type == SectionProgramBits) fileEnd = std::max(fileEnd, sectionEnd(*s));
    }
    if (lowest != 0) throw Failure("the image starts at " + hex(lowest) + ", not at address 0");
    if (const auto overlap = overlappingSections(elf))
        throw Failure(overlap->second->name + " at " + hex(overlap->second->address) + " overlaps " +
                      overlap->first->name);
    // Rounds up to a multiple of 4, so 0x1235 becomes 0x1238. The bound checked above keeps the
    // sums well within 32 bits.
    return {uint32_t(fileEnd + 3) & ~3u, uint32_t(memoryEnd + 3) & ~3u};
}

// Callers pass the ten words of an ELF32 section header in file order: name, type, flags, address,
// offset, size, link, info, alignment, entry size.
void appendSectionHeader(std::vector<uint8_t>& out, const std::vector<uint32_t>& fields) {
    for (uint32_t field : fields) writeLe32(out, field);
}

}  // namespace

// Keeps pointers into elf.sections while it works, so elf must stay unchanged during the call. The
// result owns its bytes.
PackedModule packModule(const ElfFile& elf) {
    if (elf.header.type != ElfTypeExecutable) throw Failure("not a linked executable (ld -q output)");
    std::vector<const Section*> image;
    for (const Section& s : elf.sections) {
        if (kept(s))
            image.push_back(&s);
        else if (s.allocated() && s.size != 0)
            throw Failure("allocated section " + s.name + " is neither code, data nor bss");
    }
    if (image.empty()) throw Failure("no allocated sections");
    const auto [fileEnd, memoryEnd] = imageExtent(elf, image);
    const Section* info = findSection(elf, ModuleInfoSection);
    // The size test also makes the later read of the attributes stay inside the record.
    if (info == nullptr || !kept(*info) || info->type != SectionProgramBits || info->size < ModuleInfoBytes)
        throw Failure(std::string("no module information (") + ModuleInfoSection + ")");

    std::map<const Section*, uint32_t> outputIndex;
    // Output index 0 is the null section, so the first kept section is 1. The image headers are
    // written in this same order.
    for (size_t i = 0; i < image.size(); ++i) outputIndex[image[i]] = uint32_t(i + 1);
    std::vector<RelocationSection> relocations;
    bool anyRelocations = false;
    for (const Section& s : elf.sections) {
        if (s.type != SectionRelocations) continue;
        if (s.info >= elf.sections.size()) throw Failure(s.name + " applies to no section (" + hex(s.info) + ")");
        const Section& target = elf.sections[s.info];
        if (!kept(target)) continue;
        // Set before the filtering, so a module whose relocations are all dropped is still
        // accepted; the test is whether the linker kept them.
        anyRelocations = true;
        const std::vector<Relocation> all = relocationsOf(elf, s);
        checkPlaces(s, target, all);
        if (s.name == StubRelocationSection) continue;
        std::vector<uint8_t> records = keptRelocations(elf, s, all);
        // A section left with no records gets no header in the output.
        if (!records.empty()) relocations.push_back({&s, outputIndex[&target], std::move(records)});
    }
    if (!anyRelocations) throw Failure("no relocations: link with ld -q");

    // The leading zero byte makes offset 0 the empty name, which the null section header uses.
    std::vector<uint8_t> names{0};
    auto addName = [&names](const std::string& name) {
        const uint32_t offset = uint32_t(names.size());
        names.insert(names.end(), name.begin(), name.end());
        names.push_back(0);
        return offset;
    };
    // Counts the null section, the image, the relocations and the name table, which is last and so
    // has index sectionCount - 1.
    const uint32_t sectionCount = uint32_t(1 + image.size() + relocations.size() + 1);
    const uint32_t sectionHeaders = ImageFileOffset + fileEnd;
    // Advances past each relocation section in the loop below and ends as the file offset of the
    // name table.
    uint32_t relocationOffset = sectionHeaders + sectionCount * SectionHeaderBytes;

    std::vector<uint8_t> headers(SectionHeaderBytes, 0);
    for (const Section* s : image) {
        // Bss has no bytes in the file, so its header points at the end of the image.
        const uint32_t offset = ImageFileOffset + (s->type == SectionProgramBits ? s->address : fileEnd);
        appendSectionHeader(headers, {addName(s->name), s->type, s->flags, s->address, offset, s->size, 0, 0,
                                      s->align, s->entrySize});
    }
    uint32_t relocationCount = 0;
    for (const RelocationSection& r : relocations) {
        const uint32_t bytes = uint32_t(r.records.size());
        appendSectionHeader(headers, {addName(r.source->name), SectionPrxRelocations, 0, 0, relocationOffset, bytes, 0,
                                      r.target, 4, RelocationBytes});
        relocationOffset += bytes;
        relocationCount += bytes / RelocationBytes;
    }
    // Its own name must be added before names.size() is taken, or the table's recorded size would
    // be too small.
    const uint32_t namesName = addName(".shstrtab");
    appendSectionHeader(headers, {namesName, SectionStrings, 0, 0, relocationOffset, uint32_t(names.size()), 0, 0, 1, 0});

    const std::span<const uint8_t> input(elf.bytes);
    const uint16_t attributes = readLe16(sectionBytes(elf, *info), ModuleInfoAttributes);
    // An information record at 0x1200 gives 0x1260, or 0x80001260 when the kernel attribute is
    // set.
    const uint32_t physical =
        (ImageFileOffset + info->address) | ((attributes & ModuleAttributeKernel) ? KernelModuleAddressBit : 0);

    // The 16 identification bytes carry over from the input; the rest of the ELF header is written
    // field by field, so the order of these writes is the format.
    std::vector<uint8_t> out(input.begin(), input.begin() + 16);
    writeLe16(out, ElfTypePrx);
    writeLe16(out, ElfMachineMips);
    writeLe32(out, 1);
    writeLe32(out, elf.header.entry);
    writeLe32(out, ElfHeaderBytes);
    writeLe32(out, sectionHeaders);
    writeLe32(out, elf.header.flags);
    for (uint32_t field : {ElfHeaderBytes, ProgramHeaderBytes, 1u, SectionHeaderBytes, sectionCount, sectionCount - 1})
        writeLe16(out, uint16_t(field));
    for (uint32_t field : {ProgramLoad, ImageFileOffset, 0u, physical, fileEnd, memoryEnd, SegmentReadExecute, ImageAlign})
        writeLe32(out, field);
    // The two headers take 52 + 32 = 84 bytes, so 12 zero bytes pad up to 0x60. The next resize
    // zeroes the image, which leaves gaps between sections as zeros.
    out.resize(ImageFileOffset, 0);
    out.resize(ImageFileOffset + fileEnd, 0);
    for (const Section* s : image) {
        const std::span<const uint8_t> bytes = sectionBytes(elf, *s);
        std::copy(bytes.begin(), bytes.end(), out.begin() + ImageFileOffset + s->address);
    }
    out.insert(out.end(), headers.begin(), headers.end());
    for (const RelocationSection& r : relocations) out.insert(out.end(), r.records.begin(), r.records.end());
    out.insert(out.end(), names.begin(), names.end());
    return {std::move(out), fileEnd, memoryEnd, relocationCount};
}

}  // namespace prxpack
