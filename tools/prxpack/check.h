// The static check of a packed module against what the handheld's loader and processor take:
// the ELF type and its one segment, the module information, the export and import tables, every
// relocation, every instruction. It also measures the module.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "elf32.h"
#include "nid_table.h"

namespace prxpack {

struct ModuleFigures {
    uint32_t fileBytes = 0;
    std::string name;
    unsigned versionMajor = 0, versionMinor = 0;
    uint16_t attributes = 0;
    uint32_t textBytes = 0, readOnlyBytes = 0, dataBytes = 0, bssBytes = 0;
    std::map<uint32_t, uint32_t> relocationsByKind;
    std::vector<std::pair<std::string, std::vector<std::string>>> imports;  // library, calls in order
    std::vector<std::string> exports;
};

struct CheckReport {
    std::vector<std::string> problems;
    ModuleFigures figures;
};

// `linked`: the ELF the module was packed from, whose symbols show what stayed undefined.
CheckReport checkModule(const ElfFile& module, const NidTable& knownImports, const std::optional<ElfFile>& linked);

}  // namespace prxpack
