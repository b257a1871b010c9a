// The packer and the checker on a tiny module built by the cross toolchain: the packed file is
// read back field by field against the linked ELF, each input the loader could not take is
// refused with one line and no output, and the checker finds what the handheld does not run.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "check.h"
#include "elf32.h"
#include "pack.h"
#include "prx_format.h"
#include "test_files.h"

namespace prxpack {
namespace {

using testing_media::readFile;
using testing_media::runCommand;
using testing_media::shellQuoted;
using testing_media::TempFolder;
using testing_media::writeFile;
namespace fs = std::filesystem;

// The flags that build() uses by default. The checker's cases name them too, since their ABI
// argument stands before the `dropDynamic` one, and the o32 case replaces the whole string.
constexpr char Flags[] =
    "-mabi=eabi -mgp32 -mlong32 -msoft-float -march=mips2 -G0 -fno-pic -mno-abicalls";

// Gives each test its own folder and builds the module into it with the cross tools. The tools'
// paths, the source, the linker script and the folder of the built programs come in as macros,
// which the build has to define.
class TinyModule : public ::testing::Test {
protected:
    // Assembles and links the tiny module; `link` holds the linker's options.
    // `dropDynamic`: the script also discards what the linker makes for an undefined symbol.
    fs::path build(const std::string& defines = "", const std::string& link = "-q",
                   const std::string& abi = Flags, bool dropDynamic = false) {
        // The file names are fixed, so a second build() in one test overwrites the first one's
        // files. Load what is needed from a build before starting the next.
        const fs::path object = folder.path() / "tiny.o";
        const fs::path elf = folder.path() / "tiny.elf";
        const std::string assemble = std::string(PSP_GCC) + " " + abi + " " + defines + " -c " +
                                     shellQuoted(TINY_MODULE) + " -o " + shellQuoted(object.string());
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function
        // returning a path cannot do. After a failure the build goes on, so the first command
        // reported is the one to look at.
        EXPECT_EQ(runCommand(assemble + " 2>&1").status, 0) << assemble;
        const fs::path script = folder.path() / "module.ld";
        std::string text = readFile(MODULE_SCRIPT);
        // 13 is the length of the text searched for, its brace included, so the script's own
        // discards follow the added one. If the script no longer holds exactly this text, find()
        // gives npos and replace() throws, which fails the test instead of linking with an
        // unchanged script.
        if (dropDynamic) text.replace(text.find("/DISCARD/ : {"), 13, "/DISCARD/ : { *(.rel.dyn)");
        writeFile(script, text);
        // With -q the linker keeps the relocations in the linked file, and the packer needs them
        // there. A caller that passes other options has to repeat -q, unless their absence is the
        // point of its case.
        const std::string linking = std::string(PSP_LD) + " " + link + " -T " + shellQuoted(script.string()) + " " +
                                    shellQuoted(object.string()) + " -o " + shellQuoted(elf.string());
        EXPECT_EQ(runCommand(linking + " 2>&1").status, 0) << linking;
        return elf;
    }

    static ElfFile load(const fs::path& path) {
        const std::string bytes = readFile(path);
        return readElf(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }

    void save(const fs::path& path, const std::vector<uint8_t>& bytes) {
        writeFile(path, std::string(bytes.begin(), bytes.end()));
    }

    TempFolder folder;
};

// Returns an element of the file's own section list, so the ElfFile has to outlive the reference;
// a temporary would leave it dangling. Throwing on a missing name fails the test with that name
// instead of following a null pointer.
const Section& section(const ElfFile& elf, const std::string& name) {
    const Section* found = findSection(elf, name);
    if (found == nullptr) throw std::runtime_error("no section " + name);
    return *found;
}

TEST_F(TinyModule, PackedFileReadsBackAsTheLoaderWantsIt) {
    const ElfFile linked = load(build());
    const ElfFile packed = readElf(packModule(linked).bytes);

    EXPECT_EQ(packed.header.type, ElfTypePrx);
    EXPECT_EQ(packed.header.machine, ElfMachineMips);
    EXPECT_EQ(packed.header.flags, linked.header.flags);
    EXPECT_EQ(packed.header.entry, linked.header.entry);
    // Fatal, because the next line takes the first program header.
    ASSERT_EQ(packed.programs.size(), 1u);
    const ProgramHeader& segment = packed.programs[0];
    const Section& info = section(linked, ModuleInfoSection);
    EXPECT_EQ(segment.type, ProgramLoad);
    EXPECT_EQ(segment.address, 0u);
    EXPECT_EQ(segment.offset, ImageFileOffset);
    // The physical address carries the place of the module information in the file, not an address
    // in memory. The image starts at address 0 and lies at ImageFileOffset, so information linked
    // at 0x40 would be found at ImageFileOffset + 0x40.
    EXPECT_EQ(segment.physicalAddress, ImageFileOffset + info.address);
    const Section& bss = section(linked, ".bss");
    // The image starts at 0 and .bss comes last, so the bytes in the file end where .bss begins;
    // its size counts in memory alone. With .bss at 0x200 and 0x30 bytes long, the file holds
    // 0x200 bytes and memory needs 0x230.
    EXPECT_EQ(segment.fileBytes, bss.address);
    EXPECT_EQ(segment.memoryBytes, bss.address + bss.size);

    // Every allocated section at its address with its bytes; nothing else but the tables.
    for (const Section& s : linked.sections) {
        if (!s.allocated()) continue;
        const Section& copy = section(packed, s.name);
        EXPECT_EQ(copy.address, s.address) << s.name;
        EXPECT_EQ(copy.offset, ImageFileOffset + s.address) << s.name;
        const auto original = sectionBytes(linked, s);
        const auto kept = sectionBytes(packed, copy);
        // The form with four iterators also compares the lengths, so a section cut short does not
        // pass.
        EXPECT_TRUE(std::equal(original.begin(), original.end(), kept.begin(), kept.end())) << s.name;
    }
    for (const Section& s : packed.sections) EXPECT_NE(s.type, SectionRelocations) << s.name;
}

// What the loader applies stays, with only the kind left in the info word; GPREL16, PC16 and
// the stubs' relocations are gone.
TEST_F(TinyModule, KeepsExactlyTheRelocationsTheLoaderApplies) {
    const ElfFile linked = load(build());
    const ElfFile packed = readElf(packModule(linked).bytes);
    // Multisets, so that a relocation written twice or dropped once shows up even if an equal one
    // exists.
    std::multiset<std::pair<std::string, uint32_t>> expected, found;
    for (const Section& s : linked.sections) {
        // The stubs' relocations are left out of what is expected; should the packer keep them,
        // they would turn up in `found` and break the equality below.
        if (s.type != SectionRelocations || s.name == StubRelocationSection) continue;
        for (const Relocation& r : relocationsOf(linked, s))
            if (r.kind() == Relocation32 || r.kind() == Relocation26 || r.kind() == RelocationHi16 ||
                r.kind() == RelocationLo16)
                expected.insert({linked.sections[s.info].name, r.offset * 16 + r.kind()});
    }
    std::set<uint32_t> kinds;
    for (const Section& s : packed.sections) {
        if (s.type != SectionPrxRelocations) continue;
        for (const Relocation& r : relocationsOf(packed, s)) {
            // The info word holds the symbol's index above the low byte and the kind in it. An
            // entry of 0x304 in the linked file, symbol 3 and kind 4, has to read 0x004 once
            // packed.
            EXPECT_EQ(r.info, r.kind());
            kinds.insert(r.kind());
            // Offset and kind share one number: offset 0x20 with kind 4 gives 0x204. Four bits are
            // enough for the kinds kept. The target goes by its name, because a section's index
            // may differ between the two files.
            found.insert({packed.sections[s.info].name, r.offset * 16 + r.kind()});
        }
    }
    EXPECT_EQ(found, expected);
    // Two empty sets would also be equal, so this makes sure that the fixture has each of the four
    // kinds.
    EXPECT_EQ(kinds, (std::set<uint32_t>{Relocation32, Relocation26, RelocationHi16, RelocationLo16}));
    ASSERT_NE(findSection(linked, StubRelocationSection), nullptr);  // the fixture has one to drop
}

// Changes one relocation's kind in the linked file: the `nth` of kind `from`.
std::vector<uint8_t> withRelocationKind(const ElfFile& elf, uint32_t from, uint32_t to) {
    // Works on a copy and returns at the first match in section order, so exactly one relocation
    // differs from the good file.
    std::vector<uint8_t> bytes = elf.bytes;
    for (const Section& s : elf.sections) {
        if (s.type != SectionRelocations || s.name == StubRelocationSection) continue;
        // An entry starts with its 4-byte offset, followed by the info word. That word is
        // little-endian, so its low byte, the kind, is at +4.
        for (uint32_t at = s.offset; at < s.offset + s.size; at += RelocationBytes)
            if (bytes[at + 4] == from) {
                bytes[at + 4] = uint8_t(to);
                return bytes;
            }
    }
    // Without this, a fixture that lost the kind would hand back an unchanged file, and the case
    // would test nothing.
    throw std::runtime_error("no relocation of that kind");
}

// Header fields, at their offsets in a section header and in the program header.
enum HeaderField : uint32_t { SectionAddress = 12, SectionSize = 20, SectionInfo = 28, SegmentMemoryBytes = 20 };

// Writes the low byte first whatever the host's byte order: 0xFFFFFFF8 becomes F8 FF FF FF. at()
// throws if the place lies outside the file.
void putLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes.at(at + i) = uint8_t(value >> 8 * i);
}

// The file with one field of the named section's header replaced.
std::vector<uint8_t> withSectionField(const ElfFile& elf, const std::string& name, HeaderField field, uint32_t value) {
    std::vector<uint8_t> bytes = elf.bytes;
    // The subtraction gives the index because section() returns an element of this very vector; a
    // copy would make it meaningless. It also needs the list to be in the order of the header
    // table. For section 3 and SectionSize, the write lands at the table's offset + 3 *
    // SectionHeaderBytes + 20.
    const size_t index = size_t(&section(elf, name) - elf.sections.data());
    putLe32(bytes, elf.header.sectionHeaderOffset + index * SectionHeaderBytes + field, value);
    return bytes;
}

// The file with the first relocation of the named section placed at `offset`.
std::vector<uint8_t> withRelocationOffset(const ElfFile& elf, const std::string& name, uint32_t offset) {
    std::vector<uint8_t> bytes = elf.bytes;
    // The offset is the first field of an entry, so the start of the section's contents is where
    // it lies.
    putLe32(bytes, section(elf, name).offset, offset);
    return bytes;
}

// Each case spoils one thing in a good module, in its bytes or by building it differently, and
// runs the real prxpack on it.
TEST_F(TinyModule, RefusesWhatTheLoaderCannotTakeWithOneLineAndNoOutput) {
    const fs::path good = build();
    const ElfFile elf = load(good);
    std::vector<uint8_t> bigEndian = elf.bytes, notMips = elf.bytes;
    // Byte 5 of an ELF file states the byte order, 2 being big-endian. The rest stays
    // little-endian, so the refusal has to come from this byte.
    bigEndian[5] = 2;
    // The low byte of the machine field; 3 stands for the Intel 80386.
    notMips[18] = 3;
    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        const char* line;
    };
    // The addresses near 4 GiB try the arithmetic of the range checks. 0xFFFFFFF8 plus 0x10 bytes
    // wraps to 8 in 32 bits, which looks like a small end address, while 0xFFFFFF00 and 0x7FFFFF00
    // do not wrap and are simply too high. For the lone HI16, a LO16 is turned into another kind,
    // which leaves a HI16 without its partner.
    std::vector<Case> cases = {
        {"text", {'h', 'i', '\n'}, "not an ELF file"},
        {"big endian", bigEndian, "not a 32-bit little-endian ELF file"},
        {"other machine", notMips, "not a MIPS ELF file"},
        {"kind 3", withRelocationKind(elf, Relocation32, 3), "relocation kind 3 at"},
        {"lone HI16", withRelocationKind(elf, RelocationLo16, Relocation26), "HI16 at"},
        {"data wrapping past 4 GiB", withSectionField(elf, ".data", SectionAddress, 0xFFFFFFF8),
         ".data at 0xfffffff8 of 0x10 bytes ends past the 24 MiB of user memory"},
        {"data near 4 GiB", withSectionField(elf, ".data", SectionAddress, 0xFFFFFF00), "ends past the 24 MiB"},
        {"data at 2 GiB", withSectionField(elf, ".data", SectionAddress, 0x7FFFFF00), "ends past the 24 MiB"},
        {"bss wrapping past 4 GiB", withSectionField(elf, ".bss", SectionSize, 0xFFFFFFF0), ".bss at"},
        {"data over text", withSectionField(elf, ".data", SectionAddress, 4), ".data at 0x4 overlaps .text"},
        {"relocation past its section", withRelocationOffset(elf, ".rel.text", 0x100000),
         ".rel.text: the relocation at 0x100000 lies outside .text"},
        {"relocation near 4 GiB", withRelocationOffset(elf, ".rel.text", 0xFFFFFFF0), "at 0xfffffff0 lies outside"},
        {"relocation in a stub past it", withRelocationOffset(elf, StubRelocationSection, 0), "lies outside .sceStub.text"},
        {"relocations for no section", withSectionField(elf, ".rel.text", SectionInfo, 0xFFFFFFFF),
         ".rel.text applies to no section (0xffffffff)"},
        {"7-byte relocations", withSectionField(elf, ".rel.data", SectionSize, 7),
         ".rel.data: 7 bytes is not a whole number of relocations"},
    };
    // Reads the file at once, because the next build overwrites it. The cases above are not
    // touched by that: they hold their own copies of the bytes.
    const auto rebuilt = [&](const std::string& defines, const std::string& link) {
        const std::string bytes = readFile(build(defines, link));
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    };
    cases.push_back({"relocations not kept", rebuilt("", ""), "no relocations: link with ld -q"});
    // The --defsym gives the linker a value for module_info, so the link does not depend on the
    // source defining it.
    cases.push_back({"no module information", rebuilt("-DNO_MODULE_INFO", "-q --defsym module_info=0"),
                     "no module information"});
    cases.push_back({"image at 0x100", rebuilt("", "-q -Ttext=0x100"), "the image starts at 0x100"});
    // `dropDynamic` stays false here, so the .rel.dyn section made for the undefined symbol
    // reaches the packer, which has to refuse it.
    cases.push_back({"undefined symbol", rebuilt("-DWEAK_UNDEFINED", "-q"), ".rel.dyn is neither code, data nor bss"});

    for (const Case& c : cases) {
        const fs::path input = folder.path() / "input.elf";
        // The same output path serves every case. A file written by one of them would therefore
        // also fail the ones after it; look at the first failure.
        const fs::path output = folder.path() / "out.prx";
        save(input, c.input);
        const auto result = runCommand(std::string(PARLANDO_BIN_DIR) + "/prxpack " + shellQuoted(input.string()) +
                                       " " + shellQuoted(output.string()) + " 2>&1");
        EXPECT_EQ(result.status, 1) << c.name;
        // Counts line ends in standard output and standard error together, so a second message or
        // a missing line end fails.
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << c.name << ": " << result.output;
        EXPECT_NE(result.output.find(c.line), std::string::npos) << c.name << ": " << result.output;
        EXPECT_FALSE(fs::exists(output)) << c.name;
        // A refused input must not leave a half-written file under the temporary name either.
        EXPECT_FALSE(fs::exists(output.string() + ".part")) << c.name;
    }
}

// The one import of the tiny module: library and NID lead to the function's name.
NidTable tinyImports() { return {{{"ThreadManForUser", 0xCEADEB47}, "sceKernelDelayThread"}}; }

TEST_F(TinyModule, CheckerPassesTheTinyModuleAndMeasuresIt) {
    const ElfFile linked = load(build());
    const ElfFile packed = readElf(packModule(linked).bytes);
    const CheckReport report = checkModule(packed, tinyImports(), linked);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    const ModuleFigures& f = report.figures;
    EXPECT_EQ(f.name, "tiny");
    EXPECT_EQ(f.versionMajor, 1u);
    EXPECT_EQ(f.versionMinor, 0u);
    EXPECT_EQ(f.fileBytes, packed.bytes.size());
    // The import stubs are code too and count as text.
    EXPECT_EQ(f.textBytes, section(linked, ".text").size + section(linked, ".sceStub.text").size);
    ASSERT_EQ(f.imports.size(), 1u);
    EXPECT_EQ(f.imports[0].first, "ThreadManForUser");
    EXPECT_EQ(f.imports[0].second, std::vector<std::string>{"sceKernelDelayThread"});
    EXPECT_EQ(f.exports, (std::vector<std::string>{"module_start", "module_info"}));
}

// A packed module whose headers say what no loader takes: the checker finds it from the bytes
// it has, without allocating what a header states, and prxcheck ends with status 1.
TEST_F(TinyModule, CheckerFindsMalformedHeaders) {
    const ElfFile packed = readElf(packModule(load(build())).bytes);
    std::vector<uint8_t> vastSegment = packed.bytes;
    // The memory size is the field at 20 in a program header. A checker that reserved what it
    // states would ask for nearly 4 GiB.
    putLe32(vastSegment, packed.header.programHeaderOffset + SegmentMemoryBytes, 0xFFFFFFFF);
    struct Case {
        const char* name;
        std::vector<uint8_t> module;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"memory size 0xffffffff", vastSegment, "the segment's memory size 0xffffffff does not fit the 24 MiB"},
        {"data past the segment", withSectionField(packed, ".data", SectionAddress, 0xFFFFFFF8),
         ".data at 0xfffffff8 of 0x10 bytes lies outside the segment"},
        {"bss wrapping", withSectionField(packed, ".bss", SectionSize, 0xFFFFFFF0), ".bss at"},
        {"data over text", withSectionField(packed, ".data", SectionAddress, 4), ".data at 0x4 overlaps .text"},
        {"7-byte relocations", withSectionField(packed, ".rel.data", SectionSize, 7),
         ".rel.data: 7 bytes is not a whole number of relocations"},
    };
    const fs::path nids = folder.path() / "nids.txt";
    // The same import as in tinyImports(), in the tool's text form of library, function and NID,
    // so that it is not itself reported as unknown.
    writeFile(nids, "ThreadManForUser sceKernelDelayThread 0xCEADEB47\n");
    for (const Case& c : cases) {
        // No linked file is given: the problem has to be found from the packed bytes alone. An
        // exception from either call would end the test here, so readElf has to get through these
        // headers.
        const CheckReport report = checkModule(readElf(c.module), tinyImports(), std::nullopt);
        // One wrong header may cause several findings, so it is enough that the expected one is
        // among them.
        const bool found = std::any_of(report.problems.begin(), report.problems.end(),
                                       [&](const std::string& p) { return p.find(c.problem) != std::string::npos; });
        EXPECT_TRUE(found) << c.name << ": " << (report.problems.empty() ? "no problem" : report.problems.front());

        const fs::path module = folder.path() / "module.prx";
        save(module, c.module);
        const auto result = runCommand(std::string(PARLANDO_BIN_DIR) + "/prxcheck --nids " + shellQuoted(nids.string()) +
                                       " " + shellQuoted(module.string()) + " 2>&1");
        EXPECT_EQ(result.status, 1) << c.name << ": " << result.output;
        EXPECT_NE(result.output.find(c.problem), std::string::npos) << c.name << ": " << result.output;
    }
}

TEST_F(TinyModule, CheckerFindsWhatTheHandheldDoesNotRun) {
    struct Case {
        const char* name;
        std::string defines;
        std::string abi;
        NidTable known;
        const char* problem;
    };
    // The unknown NID case changes nothing in the module: its table of known imports is empty, so
    // the module's one import is not found there.
    const std::vector<Case> cases = {
        {"trap", "-DTRAP", Flags, tinyImports(), "trap instruction"},
        {"double", "-DDOUBLE", Flags, tinyImports(), "double-precision instruction"},
        {"unknown NID", "", Flags, {}, "NID 0xceadeb47 is not a known import"},
        {"o32", "", "-mabi=32 -march=mips2 -G0 -fno-pic -mno-abicalls", tinyImports(), "not built for the 32-bit EABI"},
        {"weak undefined", "-DWEAK_UNDEFINED", Flags, tinyImports(), "leaves missingRoutine undefined"},
    };
    for (const Case& c : cases) {
        // With .rel.dyn left in, the packer would refuse the module with the undefined symbol
        // before the checker saw it.
        const ElfFile linked = load(build(c.defines, "-q", c.abi, true));
        const CheckReport report = checkModule(readElf(packModule(linked).bytes), c.known, linked);
        // Exactly one finding: the fault is seen and nothing else in the module is blamed. Fatal,
        // since the next line takes the first entry; a failure here also skips the remaining
        // cases.
        ASSERT_EQ(report.problems.size(), 1u) << c.name;
        EXPECT_NE(report.problems[0].find(c.problem), std::string::npos) << c.name << ": " << report.problems[0];
    }
}

}  // namespace
}  // namespace prxpack
