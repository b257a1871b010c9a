// prxcheck on arbitrary bytes as a packed module and as the ELF it was linked from: it reports
// problems or refuses with a Failure, never crashes or allocates by a size a header states, and
// whatever it reports of the module lies inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "check.h"
#include "elf32.h"
#include "nid_table.h"

namespace {

void check(bool holds, const char* reason) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", reason);
    std::abort();
}

// The module's own table, so that its build's module passes whole and each import is looked up.
const prxpack::NidTable& knownImports() {
    static const prxpack::NidTable table = prxpack::readNidTable(FIRMWARE_NIDS);
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const prxpack::ElfFile module = prxpack::readElf(std::vector<uint8_t>(data, data + size));
        const prxpack::CheckReport report = prxpack::checkModule(module, knownImports(), module);
        const prxpack::ModuleFigures& f = report.figures;
        check(f.fileBytes == size, "the file's size misread");
        uint64_t relocations = 0;
        for (const auto& [kind, count] : f.relocationsByKind) relocations += count;
        check(relocations * prxpack::RelocationBytes <= size, "more relocations than the file holds");
        for (const std::string& problem : report.problems) check(!problem.empty(), "an empty problem");
    } catch (const prxpack::Failure&) {
    }
    return 0;
}
