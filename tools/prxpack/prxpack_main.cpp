// prxpack linked.elf module.prx: packs a module linked from address 0 with its relocations
// kept. On failure: one line, status 1, and no output file.
#include <iostream>

#include "elf32.h"
#include "pack.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: prxpack linked.elf module.prx\n";
        return 2;
    }
    try {
        const prxpack::ElfFile elf = prxpack::readElf(prxpack::readWholeFile(argv[1]));
        const prxpack::PackedModule packed = prxpack::packModule(elf);
        prxpack::writeWholeFile(argv[2], packed.bytes);
        std::cout << argv[2] << ": " << packed.bytes.size() << " bytes, image " << packed.imageBytes << " bytes ("
                  << packed.memoryBytes << " in memory), " << packed.relocationCount << " relocations\n";
        return 0;
    } catch (const prxpack::Failure& failure) {
        std::cerr << "prxpack: " << argv[1] << ": " << prxpack::oneLine(failure.what()) << "\n";
        return 1;
    }
}
