// prxpack on arbitrary bytes as a linked ELF file: it packs or refuses with a Failure, never
// crashes or allocates by a size a header states. What it packs fits user memory and reads back
// as one load segment that holds the image and every kept section.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "check.h"
#include "elf32.h"
#include "pack.h"
#include "prx_format.h"

namespace {

void check(bool holds, const char* reason) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", reason);
    std::abort();
}

void checkPacked(const prxpack::PackedModule& packed) {
    using namespace prxpack;
    check(packed.imageBytes <= packed.memoryBytes && packed.memoryBytes <= UserMemoryBytes, "an image past user memory");
    const ElfFile module = readElf(packed.bytes);
    check(module.header.type == ElfTypePrx && module.programs.size() == 1, "not one segment of a module");
    const ProgramHeader& segment = module.programs[0];
    check(segment.offset == ImageFileOffset && segment.fileBytes == packed.imageBytes &&
              segment.memoryBytes == packed.memoryBytes && uint64_t(segment.offset) + segment.fileBytes <= packed.bytes.size(),
          "the segment is not the image");
    for (const Section& s : module.sections) {
        if (!s.allocated()) continue;
        check(sectionEnd(s) <= (s.type == SectionNoBits ? segment.memoryBytes : segment.fileBytes), "a section past the segment");
    }
    // The checker reads whatever the packer writes.
    checkModule(module, {}, std::nullopt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const prxpack::ElfFile elf = prxpack::readElf(std::vector<uint8_t>(data, data + size));
        checkPacked(prxpack::packModule(elf));
    } catch (const prxpack::Failure&) {
    }
    return 0;
}
