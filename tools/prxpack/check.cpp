/*
 * Walks a packed module once and gathers every finding as a line of text, together with the
 * measured figures, instead of stopping at the first fault. The segment is first turned into an
 * image addressed from 0, and the later steps read the module information, tables, stubs,
 * relocations and instructions through it. The steps share state: the segment check sets the
 * image, and the module information check sets the record's address and the table bounds. Only a
 * failure in one of those two ends the run early, because what follows would have nothing sound to
 * read. If the linked ELF is given, its symbol tables are searched last for undefined symbols.
 */
#include "check.h"

#include <functional>

#include "prx_format.h"

namespace prxpack {
namespace {

// The loaded image: the segment's file bytes, then zeros up to its memory size. The zeros are
// not held, so no size a header states is ever allocated. Reads are of places it holds.
struct Image {
    std::span<const uint8_t> file;
    uint32_t memoryBytes = 0;
    // The sum is made in 64 bits so that it cannot wrap: 0xFFFFFFFE + 4 is 0x100000002 and is
    // refused. The default count is one word. A count of 0 accepts an address equal to the memory
    // size, which suits the exclusive end of a table.
    bool holds(uint64_t address, uint64_t count = 4) const { return address + count <= memoryBytes; }
    // Gives 0 for any address past the file bytes, inside the image or not, so callers test
    // holds() first where the difference matters.
    uint8_t byte(uint32_t address) const { return address < file.size() ? file[address] : 0; }
    uint16_t half(uint32_t address) const { return uint16_t(byte(address) | byte(address + 1) << 8); }
    uint32_t word(uint32_t address) const { return half(address) | uint32_t(half(address + 2)) << 16; }
    // Empty when no zero byte comes before the end of the image, or when the address is outside
    // it. A string that reaches the end of the file bytes ends at the first of the implied zeros,
    // if the segment has any.
    std::optional<std::string> string(uint32_t address) const {
        std::string text;
        for (uint32_t at = address; holds(at, 1); ++at) {
            if (byte(at) == 0) return text;
            text += char(byte(at));
        }
        return std::nullopt;
    }
};

// One check of one module. It keeps references to the module, the table and the report, so all
// three must outlive it; figures_ is the report's own figures, filled in place.
class Checker {
public:
    Checker(const ElfFile& module, const NidTable& known, CheckReport& report)
        : module_(module), known_(known), report_(report), figures_(report.figures) {}

    // The order matters: checkHeaderAndSegment sets segment_ and image_, which everything after it
    // reads, and checkModuleInfo sets info_, exports_ and imports_ for the table and relocation
    // checks.
    void run(const std::optional<ElfFile>& linked) {
        figures_.fileBytes = uint32_t(module_.bytes.size());
        if (!checkHeaderAndSegment()) return;
        checkSections();
        measureSections();
        if (!checkModuleInfo()) return;
        checkExports();
        checkImports();
        checkRelocations();
        checkInstructions();
        if (linked) checkNothingUndefined(*linked);
    }

private:
    void problem(std::string text) { report_.problems.push_back(std::move(text)); }

    bool checkHeaderAndSegment() {
        const ElfHeader& h = module_.header;
        // A wrong type or wrong flags are noted without stopping, since the segment can still be
        // read.
        if (h.type != ElfTypePrx) problem("ELF type " + hex(h.type) + ", not a relocatable module (0xffa0)");
        if ((h.flags & 0xF000) != 0x3000) problem("flags " + hex(h.flags) + ": not built for the 32-bit EABI");
        if (module_.programs.size() != 1) {
            problem(std::to_string(module_.programs.size()) + " program headers, not one");
            return false;
        }
        const ProgramHeader& p = module_.programs[0];
        segment_ = p;
        if (p.type != ProgramLoad || p.address != 0) {
            problem("the program header is not one load segment at address 0");
            return false;
        }
        // This is what makes the subspan below valid. The sum is 64-bit, so an offset of
        // 0xFFFFFFF0 with 0x20 bytes counts as 0x100000010 and not as 0x10.
        if (uint64_t(p.offset) + p.fileBytes > module_.bytes.size() || p.fileBytes > p.memoryBytes) {
            problem("the segment's sizes do not fit the file");
            return false;
        }
        if (p.memoryBytes > UserMemoryBytes) {
            problem("the segment's memory size " + hex(p.memoryBytes) + " does not fit " + UserMemoryText);
            return false;
        }
        // A view into module_.bytes, not a copy. As the segment's address is known to be 0,
        // section addresses and table pointers index it directly.
        image_ = {std::span<const uint8_t>(module_.bytes).subspan(p.offset, p.fileBytes), p.memoryBytes};
        return true;
    }

    // Each allocated section inside the segment (its bytes inside the file part), none over another.
    void checkSections() {
        for (const Section& s : module_.sections) {
            if (!s.allocated()) continue;
            // With 0x1000 file bytes and 0x1800 of memory, a bss section may end at 0x1800, while
            // a section with contents must end by 0x1000.
            const uint64_t room = s.type == SectionNoBits ? image_.memoryBytes : image_.file.size();
            if (sectionEnd(s) > room)
                problem(s.name + " at " + hex(s.address) + " of " + hex(s.size) + " bytes lies outside the segment");
        }
        // Reports one pair at most, naming the section at the higher address as the one that
        // overlaps.
        if (const auto overlap = overlappingSections(module_))
            problem(overlap->second->name + " at " + hex(overlap->second->address) + " overlaps " + overlap->first->name);
    }

    void measureSections() {
        for (const Section& s : module_.sections) {
            if (!s.allocated()) continue;
            // The order of the tests decides the class: bss is taken out first because it is
            // normally writable too, and an executable section counts as text even if it is
            // writable. What is left is read-only.
            if (s.type == SectionNoBits)
                figures_.bssBytes += s.size;
            else if (s.flags & SectionFlagExecute)
                figures_.textBytes += s.size;
            else if (s.flags & SectionFlagWrite)
                figures_.dataBytes += s.size;
            else
                figures_.readOnlyBytes += s.size;
        }
    }

    // Returns false when the record is absent or its table bounds are unusable, as the later steps
    // walk those bounds. Other faults are only noted.
    bool checkModuleInfo() {
        const Section* section = findSection(module_, ModuleInfoSection);
        if (section == nullptr || !image_.holds(section->address, ModuleInfoBytes)) {
            problem("no module information record");
            return false;
        }
        info_ = section->address;
        // The physical address carries the record's file offset, with one bit kept for kernel
        // modules. That bit is masked off here, and a kernel module is reported from the
        // attributes below. A segment at offset 0x80 with the record at 0x1200 needs 0x1280.
        const uint32_t physical = segment_.physicalAddress & ~KernelModuleAddressBit;
        if (physical != segment_.offset + info_)
            problem("the segment's physical address " + hex(segment_.physicalAddress) +
                    " is not the module information's file offset " + hex(segment_.offset + info_));
        figures_.attributes = image_.half(info_ + ModuleInfoAttributes);
        figures_.versionMinor = image_.byte(info_ + ModuleInfoVersionMinor);
        figures_.versionMajor = image_.byte(info_ + ModuleInfoVersionMajor);
        if (figures_.attributes & ModuleAttributeKernel) problem("the module is a kernel module, not a user module");
        const std::optional<std::string> name = image_.string(info_ + ModuleInfoName);
        // string() does not stop at the end of the name field. A field without a terminator runs
        // on into the bytes after it, and the length test catches that.
        if (!name || name->empty() || name->size() >= ModuleInfoNameBytes)
            problem("the module's name is empty or longer than 27 characters");
        else
            figures_.name = *name;
        const uint32_t exportsTop = image_.word(info_ + ModuleInfoExportsTop);
        const uint32_t exportsEnd = image_.word(info_ + ModuleInfoExportsEnd);
        const uint32_t importsTop = image_.word(info_ + ModuleInfoImportsTop);
        const uint32_t importsEnd = image_.word(info_ + ModuleInfoImportsEnd);
        // A count of 0 lets a table end exactly at the end of the image. Equal top and end mean an
        // empty table, which the walks below skip.
        if (exportsTop > exportsEnd || !image_.holds(exportsEnd, 0) || importsTop > importsEnd ||
            !image_.holds(importsEnd, 0)) {
            problem("the export or import table bounds lie outside the image");
            return false;
        }
        exports_ = {exportsTop, exportsEnd};
        imports_ = {importsTop, importsEnd};
        return true;
    }

    void checkExports() {
        bool started = false, informed = false;
        // Records vary in length, so the step comes from the record itself. The minimum size test
        // also guarantees progress: a size of 0 would keep the loop on the same record for ever.
        for (uint32_t at = exports_.first; at < exports_.second;) {
            if (!image_.holds(at, ExportRecordMinWords * 4)) return problem("an export record runs past the image");
            const uint32_t name = image_.word(at);
            const uint32_t words = image_.byte(at + 8);
            const uint32_t variables = image_.byte(at + 9);
            const uint32_t functions = image_.half(at + 10);
            const uint32_t entries = image_.word(at + 12);
            if (words < ExportRecordMinWords) return problem("export record at " + hex(at) + " has size " + std::to_string(words));
            const uint32_t count = functions + variables;
            // The entries are all the NIDs followed by all the addresses, 8 bytes for each export.
            // With two functions and one variable the NIDs are at +0, +4 and +8, and their
            // addresses at +12, +16 and +20.
            if (!image_.holds(entries, 8ull * count)) return problem("export record at " + hex(at) + ": entries outside the image");
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t nid = image_.word(entries + 4 * i);
                const uint32_t address = image_.word(entries + 4 * (count + i));
                // Only the record without a library name holds the module's own entry points;
                // named libraries have their bounds checked but are not listed in the figures.
                if (name != 0) continue;
                if (nid == ModuleStartNid) {
                    started = true;
                    figures_.exports.push_back("module_start");
                    if (address != module_.header.entry) problem("module_start is not the ELF entry");
                } else if (nid == ModuleStopNid) {
                    figures_.exports.push_back("module_stop");
                } else if (nid == ModuleInfoNid) {
                    informed = true;
                    figures_.exports.push_back("module_info");
                    if (address != info_) problem("the module_info export is not the module information record");
                } else {
                    figures_.exports.push_back(hex(nid));
                }
            }
            at += 4 * words;
        }
        // module_start and module_info are required, while a missing module_stop is accepted.
        if (!started) problem("no module_start export");
        if (!informed) problem("no module_info export");
    }

    void checkImports() {
        for (uint32_t at = imports_.first; at < imports_.second;) {
            if (!image_.holds(at, ImportRecordMinWords * 4)) return problem("an import record runs past the image");
            // The name's address needs no test of its own, since string() gives nothing for a
            // place outside the image; that is caught below with the record's size.
            const std::optional<std::string> library = image_.string(image_.word(at));
            const uint32_t words = image_.byte(at + 8);
            const uint32_t variables = image_.byte(at + 9);
            const uint32_t functions = image_.half(at + 10);
            const uint32_t nids = image_.word(at + 12);
            const uint32_t stubs = image_.word(at + 16);
            if (!library || words < ImportRecordMinWords || words > ImportRecordMaxWords)
                return problem("import record at " + hex(at) + " is malformed");
            if (variables != 0) problem(*library + ": imports variables");
            // The NID and stub arrays run in parallel: the i-th NID belongs to the i-th stub.
            // Testing both here, in 64 bits, covers the reads in the loop.
            if (!image_.holds(nids, 4ull * functions) || !image_.holds(stubs, uint64_t(StubBytes) * functions))
                return problem(*library + ": NIDs or stubs outside the image");
            std::vector<std::string> calls;
            for (uint32_t i = 0; i < functions; ++i) {
                const uint32_t nid = image_.word(nids + 4 * i);
                const uint32_t stub = stubs + StubBytes * i;
                const auto found = known_.find({*library, nid});
                if (found == known_.end()) {
                    problem(*library + ": NID " + hex(nid) + " is not a known import");
                    // An unknown call is still listed, by its number, so the figures keep one name
                    // for each imported function in table order.
                    calls.push_back(hex(nid));
                } else {
                    calls.push_back(found->second);
                }
                if (image_.word(stub) != StubReturnWord || image_.word(stub + 4) != 0)
                    problem(*library + ": stub at " + hex(stub) + " is not \"jr ra; nop\"");
            }
            figures_.imports.emplace_back(*library, std::move(calls));
            at += 4 * words;
        }
    }

    void checkRelocations() {
        for (const Section& s : module_.sections) {
            if (s.type == SectionRelocations) problem(s.name + " holds plain relocations, which the loader refuses");
            if (s.type != SectionPrxRelocations) continue;
            // The section's info field is the index of the section it patches. The index is tested
            // first, as it comes from the file. The records are checked even when this fails.
            if (s.info >= module_.sections.size() || !module_.sections[s.info].allocated() ||
                module_.sections[s.info].type != SectionProgramBits)
                problem(s.name + " does not apply to a section of the image");
            // relocationsOf throws on such a size, so it is tested here to become one more problem
            // in the report instead of ending the check.
            if (s.size % RelocationBytes != 0) {
                problem(s.name + ": " + std::to_string(s.size) + " bytes is not a whole number of relocations");
                continue;
            }
            const std::vector<Relocation> records = relocationsOf(module_, s);
            for (size_t i = 0; i < records.size(); ++i) checkRelocation(s.name, records, i);
        }
    }

    // Takes the whole list and an index because a HI16 can only be judged with the LO16 that
    // follows it.
    void checkRelocation(const std::string& where, const std::vector<Relocation>& records, size_t i) {
        const Relocation& r = records[i];
        const uint32_t kind = r.kind();
        // Counted before any test, so the figures also show kinds that are refused.
        ++figures_.relocationsByKind[kind];
        const std::string at = where + " at " + hex(r.offset);
        // In these records the bits above the kind give a segment number, not a symbol, and with a
        // single segment it must be 0.
        if (r.info >> 8 != 0) problem(at + ": names a segment other than the only one");
        if (kind != Relocation32 && kind != Relocation26 && kind != RelocationHi16 && kind != RelocationLo16)
            return problem(at + ": relocation kind " + std::to_string(kind) + " is not one the loader applies");
        // A 32-bit word may sit at any address, but the other kinds patch instructions, which are
        // 4-byte aligned.
        if (!image_.holds(r.offset) || (kind != Relocation32 && r.offset % 4 != 0))
            return problem(at + ": the place lies outside the image or is not aligned");
        const uint32_t value = image_.word(r.offset);
        const uint64_t end = image_.memoryBytes;
        // A value equal to the end is accepted, as a pointer to the end of the last section has
        // it. The gp word of the module information is exempt: it is a base for signed offsets and
        // can itself lie past the end.
        if (kind == Relocation32 && value > end && r.offset != info_ + ModuleInfoGp)
            problem(at + ": the word " + hex(value) + " points outside the module");
        // The low 26 bits count words: 0x0C000400 holds 0x400, a jump to 0x1000. Here the end
        // itself is refused, since no instruction lies there.
        if (kind == Relocation26 && uint64_t(value & 0x3FFFFFF) << 2 >= end)
            problem(at + ": the jump target lies outside the module");
        if (kind != RelocationHi16) return;
        // Several HI16 in a row may share one LO16, so the rest of the run is skipped to reach it.
        size_t next = i + 1;
        while (next < records.size() && records[next].kind() == RelocationHi16) ++next;
        if (next == records.size() || records[next].kind() != RelocationLo16 || !image_.holds(records[next].offset))
            return problem(at + ": HI16 has no LO16 after it");
        // The low half is signed, as the instruction that uses it adds it sign-extended. A high
        // half of 0x0001 with a low half of 0x8000 gives 0x10000 - 0x8000 = 0x8000. High 0 with a
        // negative low half gives a target below 0, refused below.
        const int64_t low = int16_t(image_.word(records[next].offset) & 0xFFFF);
        const int64_t target = int64_t(value & 0xFFFF) * 65536 + low;
        if (target < 0 || uint64_t(target) > end) problem(at + ": the HI16/LO16 address " + hex(uint32_t(target)) + " lies outside the module");
    }

    void checkInstructions() {
        for (const Section& s : module_.sections) {
            if (!s.allocated() || !(s.flags & SectionFlagExecute) || s.type != SectionProgramBits) continue;
            // The counter has 64 bits because sectionEnd can pass 4 GiB. A section reaching out of
            // the image was already reported by checkSections, so the loop just stops at the
            // image's end. Odd bytes after the last whole word are not decoded.
            for (uint64_t at = s.address; at + 4 <= sectionEnd(s) && image_.holds(at); at += 4) {
                const uint32_t word = image_.word(uint32_t(at));
                const char* why = refusedInstruction(word);
                if (why != nullptr) problem(s.name + " at " + hex(uint32_t(at)) + ": " + why + " " + hex(word));
            }
        }
    }

    // Traps the emulator does not run; double precision the processor's FPU lacks.
    static const char* refusedInstruction(uint32_t word) {
        // Splits the word into the fixed MIPS fields; rt selects the operation under opcode 1, and
        // format the operand type under opcode 0x11.
        const uint32_t opcode = word >> 26, function = word & 0x3F, format = (word >> 21) & 0x1F, rt = (word >> 16) & 0x1F;
        // Register traps are functions 0x30 to 0x36 except 0x35, which is no trap. The word
        // 0x00000034 is teq on register zero.
        if (opcode == 0 && (function >= 0x30 && function <= 0x36 && function != 0x35)) return "trap instruction";
        // The traps that compare with an immediate.
        if (opcode == 1 && ((rt >= 0x08 && rt <= 0x0C) || rt == 0x0E)) return "trap instruction";
        // ldc1, sdc1 and the COP1X group.
        if (opcode == 0x35 || opcode == 0x3D || opcode == 0x13) return "double-precision instruction";
        // Formats 0x11 and 0x15 are double and 64-bit integer operands. Function 0x21 converts to
        // double, so it is refused from single and word too: 0x46000021 is cvt.d.s.
        if (opcode == 0x11 && (format == 0x11 || format == 0x15 || ((format == 0x10 || format == 0x14) && function == 0x21)))
            return "double-precision instruction";
        return nullptr;
    }

    void checkNothingUndefined(const ElfFile& linked) {
        for (const Section& symbols : linked.sections) {
            // A symbol table's link is the index of its string table; without a valid one the
            // table is passed over.
            if (symbols.type != SectionSymbols || symbols.link >= linked.sections.size()) continue;
            const std::span<const uint8_t> table = sectionBytes(linked, symbols);
            const std::span<const uint8_t> names = sectionBytes(linked, linked.sections[symbols.link]);
            // Entry 0 of an ELF symbol table is the reserved null symbol, whose section is always
            // 0, so the walk begins at the second entry.
            for (size_t at = SymbolBytes; at + SymbolBytes <= table.size(); at += SymbolBytes) {
                // The halfword at byte 14 is the symbol's section index; 0 means undefined.
                if (readLe16(table, at + 14) != 0) continue;
                std::string name;
                for (uint32_t n = readLe32(table, at); n < names.size() && names[n] != 0; ++n) name += char(names[n]);
                problem("the linked module leaves " + (name.empty() ? std::string("a symbol") : name) + " undefined");
            }
        }
    }

    const ElfFile& module_;
    const NidTable& known_;
    CheckReport& report_;
    ModuleFigures& figures_;
    // Set by checkHeaderAndSegment, as is image_; until then both are empty.
    ProgramHeader segment_{};
    Image image_;
    // Address of the module information record in the image, set by checkModuleInfo.
    uint32_t info_ = 0;
    // Address ranges of the two tables, the second value being exclusive.
    std::pair<uint32_t, uint32_t> exports_, imports_;
};

}  // namespace

// An empty problem list means that the module passed. The report owns its strings, so it can
// outlive the arguments.
CheckReport checkModule(const ElfFile& module, const NidTable& knownImports, const std::optional<ElfFile>& linked) {
    CheckReport report;
    Checker(module, knownImports, report).run(linked);
    return report;
}

}  // namespace prxpack
