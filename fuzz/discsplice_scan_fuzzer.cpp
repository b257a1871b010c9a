// discsplice's scans on arbitrary bytes: the same bytes serve as the file list and as an mc1 file.
// Every result must stay inside what the bytes hold. The directory trees are walked by the run
// fuzzer, whose input is the whole image.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "file_list.h"
#include "mc1_file.h"

namespace {

[[noreturn]] void fail(const char* reason) {
    std::fprintf(stderr, "fuzz check failed: %s\n", reason);
    std::abort();
}

void check(bool holds, const char* reason) {
    if (!holds) fail(reason);
}

std::set<std::string, std::less<>> scanList(std::span<const std::uint8_t> list) {
    const discsplice::ExtensionNumbers numbers = discsplice::readExtensionNumbers(list);
    for (const std::uint32_t number : {numbers.bin, numbers.mc1})
        check(number == 0 || number * 4 + 4 <= list.size(), "an extension slot past the list");
    std::set<std::string, std::less<>> names;
    for (const discsplice::FileRecord& record : discsplice::readRecords(list)) {
        check(record.offset + discsplice::RecordBytes <= list.size(), "a record past the list");
        check(record.name.size() <= discsplice::RecordNameBytes, "a record name longer than its field");
        check(record.extension != 0 && record.sector <= 0xFFFFFF, "a record with no extension or a wide sector");
        names.insert(record.name + ".bin");
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::set<std::string, std::less<>> names = scanList(bytes);
    names.insert({"a.bin", "b.bin", ""});
    std::vector<std::uint8_t> mc1(bytes.begin(), bytes.end());
    discsplice::markMc1Entries(mc1, names);
    for (std::size_t i = 0; i < size; ++i) {
        check(mc1[i] == data[i] || (mc1[i] == '_' && i >= 16 && (i - 16) % 32 == 0), "marking changed another byte");
    }
    return 0;
}
