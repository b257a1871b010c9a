/*
 * Parses the text table into a map one line at a time, and turns the first malformed line into a
 * Failure that gives its line number.
 */
#include "nid_table.h"

#include <fstream>
#include <sstream>

#include "elf32.h"

namespace prxpack {

NidTable readNidTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw Failure("cannot read " + path);
    NidTable table;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string library, call, nid, rest;
        fields >> library >> call >> nid;
        if (nid.size() != 10 || nid.compare(0, 2, "0x") != 0 || (fields >> rest) ||
            nid.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
            throw Failure(path + ":" + std::to_string(number) + ": not \"library call NID\"");
        // Eight hex digits always fit in 32 bits. A later line with the same library and NID
        // replaces the earlier call.
        table[{library, uint32_t(std::stoul(nid, nullptr, 16))}] = call;
    }
    return table;
}

}  // namespace prxpack
