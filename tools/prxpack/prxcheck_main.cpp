// prxcheck --nids table [--elf linked.elf] module.prx: checks a packed module and prints its
// figures; each problem is one line, and any problem ends with status 1.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "elf32.h"
#include "prx_format.h"

namespace {

// Runs even when problems were found, so the figures of a faulty module can still be read.
void printFigures(const std::string& path, const prxpack::ModuleFigures& f) {
    std::cout << path << ": " << f.fileBytes << " bytes, module " << prxpack::oneLine(f.name) << " " << f.versionMajor << "."
              << f.versionMinor << ", attributes " << f.attributes << "\n";
    std::cout << "  text " << f.textBytes << ", read-only data " << f.readOnlyBytes << ", data " << f.dataBytes
              << ", bss " << f.bssBytes << " bytes\n";
    // Summed in a pass of its own because the total is printed before the counts by kind.
    uint32_t total = 0;
    for (const auto& [kind, count] : f.relocationsByKind) total += count;
    std::cout << "  relocations " << total << ":";
    // Indexed by the MIPS relocation number, so kind 5 prints as hi16. From 7 up the number itself
    // is printed, and the temporary string lives until the whole output statement ends.
    const char* names[] = {"none", "16", "32", "rel32", "26", "hi16", "lo16"};
    for (const auto& [kind, count] : f.relocationsByKind)
        std::cout << " " << (kind < 7 ? names[kind] : std::to_string(kind).c_str()) << " " << count;
    std::cout << "\n";
    // Three names from one library and two from another print as 5 from 2 libraries.
    size_t calls = 0;
    for (const auto& [library, names] : f.imports) calls += names.size();
    std::cout << "  imports " << calls << " from " << f.imports.size() << " libraries:";
    for (const auto& [library, names] : f.imports) std::cout << " " << prxpack::oneLine(library) << " " << names.size();
    std::cout << "\n  exports:";
    for (const std::string& name : f.exports) std::cout << " " << name;
    std::cout << "\n";
}

}  // namespace

// Returns 2 for a bad command line, 1 for a problem or a Failure, and 0 otherwise.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string nids, elfPath, modulePath;
    for (size_t i = 0; i < args.size(); ++i) {
        // An option with no value after it falls through and is taken as the module path, so a
        // lone --nids leaves the table empty and prints the usage.
        if (args[i] == "--nids" && i + 1 < args.size())
            nids = args[++i];
        else if (args[i] == "--elf" && i + 1 < args.size())
            elfPath = args[++i];
        else if (modulePath.empty())
            modulePath = args[i];
        else
            modulePath.clear(), i = args.size();
    }
    if (nids.empty() || modulePath.empty()) {
        // A second positional argument also ends here, because the loop clears the path and stops.
        std::cerr << "usage: prxcheck --nids table [--elf linked.elf] module.prx\n";
        return 2;
    }
    try {
        const prxpack::NidTable table = prxpack::readNidTable(nids);
        const prxpack::ElfFile module = prxpack::readElf(prxpack::readWholeFile(modulePath));
        // Stays empty without --elf, and checkModule is then given no linked file.
        std::optional<prxpack::ElfFile> linked;
        if (!elfPath.empty()) linked = prxpack::readElf(prxpack::readWholeFile(elfPath));
        const prxpack::CheckReport report = prxpack::checkModule(module, table, linked);
        for (const std::string& problem : report.problems) std::cout << "prxcheck: " << modulePath << ": " << prxpack::oneLine(problem) << "\n";
        printFigures(modulePath, report.figures);
        return report.problems.empty() ? 0 : 1;
    } catch (const prxpack::Failure& failure) {
        // A Failure skips the figures, and its line goes to standard output like the other
        // problems.
        std::cout << "prxcheck: " << modulePath << ": " << prxpack::oneLine(failure.what()) << "\n";
        return 1;
    }
}
