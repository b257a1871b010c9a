#pragma once

// Checks shared by the tests that run a whole insertion on a real image.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "test_disc.h"

namespace disctest {

using ByteRange = std::pair<std::uint64_t, std::uint64_t>;  // [first, end) in bytes

// Records by name, the later of two with one name winning, as the program reads them.
std::map<std::string, ImageRecord> recordsByName(const Bytes& image, const Disc& disc);

// The first sector behind the image's last byte and its volume: where new copies begin.
std::uint64_t imageEnd(const Bytes& image);

// The copy a record leads to: its bytes, and zeros to the end of its span.
void expectCopy(const Bytes& image, const ImageRecord& record, const Bytes& contents);

// Every byte that differs between the two images (a missing byte counts as zero) lies in one of the ranges.
void expectChangesWithin(const Bytes& before, const Bytes& after, const std::vector<ByteRange>& ranges);

// pycdlib lists the image and reads every file of each of its trees: the game's files as laid out,
// the file list and the mc1 files as they now stand at their extents.
void expectTreeReadable(const Disc& disc, const Bytes& image, const fs::path& work);

// A run stopped at some point, by a failed operation or by a kill, is judged against the image as
// it was before the run and as a complete run leaves it.
struct StoppedRun {
    Bytes before;
    Bytes finished;
    Extent list;
    std::vector<Extent> mc1Files;
};

// Every changed byte holds what the complete run leaves there; every record of the file list leads
// to a complete copy, the one it led to before or the one it leads to after the complete run; each
// mc1 file and the volume descriptor are as before or as the complete run leaves them.
void expectConsistentAfterStop(const StoppedRun& run, const Bytes& image);

ByteRange sectors(std::uint64_t first, std::uint64_t count);
ByteRange extentBytes(const Extent& extent);

}  // namespace disctest
