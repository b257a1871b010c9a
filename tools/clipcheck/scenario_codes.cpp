/*
 * Gathers the voice codes of a folder or a disc image into one ScenarioCodes. readScenarioCodes
 * picks scanFolder or scanImage by the kind of path; both take a fresh scanner from the
 * CodeCollector for each file and feed it the bytes chunk by chunk, and the scanner reports each
 * code back to the collector, which merges it. For an image, mc1Copies runs first, because a copy
 * inside an mc1 file replaces the bin record of the same name. Errors come back as text in
 * `error`, and a partial result is dropped.
 */
#include "scenario_codes.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "code_page.h"
#include "directory_tree.h"
#include "disc_image.h"
#include "failure.h"
#include "file_io.h"
#include "file_list.h"
#include "image_stream.h"
#include "little_endian.h"
#include "mc1_file.h"
#include "volume_descriptors.h"

namespace clipcheck {
namespace {

namespace fs = std::filesystem;

constexpr size_t ChunkBytes = 1 << 16;
constexpr size_t Mc1NameBytes = 24;  // then the copy's offset and size inside the mc1 file
using discsplice::Mc1EntryBytes;
using discsplice::Mc1FirstEntry;

// Holds only a reference to the result, and its scanners call back through `this`, so both the
// result and the collector must outlive the scanners.
class CodeCollector {
public:
    explicit CodeCollector(ScenarioCodes& codes) : codes_(codes) {}

    VoiceCodeScanner scannerFor(const std::string& file) {
        // Counted when a scan begins, so files without any code count too.
        ++codes_.files;
        return VoiceCodeScanner([this, file](const VoiceCode& code) {
            // Keyed by the written form, so "#42v" and "#00042v" stay two entries although their
            // number is the same.
            CodeUse& use = codes_.codes["#" + code.digits + "v"];
            use.code = "#" + code.digits + "v";
            use.number = code.number;
            use.digits = code.digits;
            ++use.count;
            // Files are scanned one after another, so comparing with the last name is enough to
            // list each file once.
            if (use.files.empty() || use.files.back() != file) use.files.push_back(file);
        });
    }

private:
    ScenarioCodes& codes_;
};

bool scanFolder(const fs::path& folder, CodeCollector& collector, std::string& error) {
    std::vector<fs::path> files;
    std::error_code listError;
    // A failed step sets `listError` and ends the loop; the check below then reports it, so that a
    // listing cut short does not pass for a smaller folder.
    for (fs::directory_iterator entry(folder, listError), end; !listError && entry != end; entry.increment(listError)) {
        std::error_code statusError;
        if (entry->is_regular_file(statusError)) files.push_back(entry->path());
    }
    if (listError) {
        error = code_page::displayNarrow(folder) + ": the folder cannot be read";
        return false;
    }
    // The file system lists in an order of its own; sorting makes the file lists of the codes come
    // out the same each time.
    std::sort(files.begin(), files.end());
    std::vector<uint8_t> chunk(ChunkBytes);
    for (const fs::path& path : files) {
        const std::string name = code_page::displayNarrow(path.filename());
        std::optional<file_io::OpenedFile> file = file_io::openRegularFile(path.c_str(), file_io::Access::Read);
        if (!file) continue;  // replaced by a FIFO or a device since it was listed
        // Taken after the file has opened, so skipped paths are not counted. A new scanner per
        // file keeps "#12" at the end of one file from joining a "v" at the start of the next.
        VoiceCodeScanner scanner = collector.scannerFor(name);
        for (long long got; (got = file_io::readSome(file->file.get(), chunk.data(), chunk.size())) > 0;)
            scanner.feed(std::span(chunk.data(), size_t(got)));
    }
    return true;
}

void scanExtent(discsplice::DiscImage& image, uint64_t position, uint64_t bytes, VoiceCodeScanner& scanner) {
    // An extent that runs past the image is cut at its end, and one that starts there or later is
    // not read at all. 150000 bytes are read as 65536, 65536 and 18928.
    const uint64_t end = std::min(position + bytes, image.length());
    std::vector<uint8_t> chunk(ChunkBytes);
    for (uint64_t at = position; at < end; at += chunk.size()) {
        const size_t count = size_t(std::min<uint64_t>(chunk.size(), end - at));
        image.readAt(at, std::span(chunk.data(), count));
        scanner.feed(std::span(chunk.data(), count));
    }
}

struct Mc1Copy {
    uint64_t position;  // in the image
    uint64_t bytes;
    std::string origin;
};

// The copies that mc1 files carry and the game takes: by name, the first unmarked entry. The
// entry table is read a piece at a time, however large a count the file claims.
std::map<std::string, Mc1Copy> mc1Copies(discsplice::DiscImage& image, const std::vector<discsplice::FileRecord>& records,
                                         uint32_t mc1Extension) {
    constexpr uint64_t EntriesAtOnce = 2048;
    std::map<std::string, Mc1Copy> copies;
    for (const discsplice::FileRecord& record : records) {
        if (mc1Extension == 0 || record.extension != mc1Extension) continue;
        const uint64_t start = record.sector * discsplice::SectorBytes;
        // The part of the mc1 file that lies in the image, 0 if it starts beyond the end. Fewer
        // than 4 bytes cannot hold the entry count.
        const uint64_t inImage = start < image.length() ? std::min<uint64_t>(record.size, image.length() - start) : 0;
        if (inImage < 4) continue;
        uint8_t head[4];
        image.readAt(start, head);
        const uint64_t count = byte_order::readLe32(head);
        std::vector<uint8_t> entries;
        // The count comes from the file, so an entry is also required to lie wholly within the
        // bytes present.
        for (uint64_t j = 0; j < count && Mc1FirstEntry + Mc1EntryBytes * (j + 1) <= inImage; ++j) {
            if (j % EntriesAtOnce == 0) {
                const uint64_t at = Mc1FirstEntry + Mc1EntryBytes * j;
                // Reads a full piece or the whole entries that are left, whichever is less. Entry
                // 5000 lies in the piece that begins at entry 4096, at index 904.
                entries.resize(size_t(std::min(Mc1EntryBytes * EntriesAtOnce, (inImage - at) / Mc1EntryBytes * Mc1EntryBytes)));
                image.readAt(start + at, entries);
            }
            const uint8_t* entry = entries.data() + Mc1EntryBytes * (j % EntriesAtOnce);
            // A name may fill all 24 bytes without a closing zero, hence the bounded length.
            const std::string name(reinterpret_cast<const char*>(entry), strnlen(reinterpret_cast<const char*>(entry), Mc1NameBytes));
            // Held in 64 bits so that the sum checked below cannot wrap. The offset counts from
            // the start of the mc1 file.
            const uint64_t offset = byte_order::readLe32(entry + Mc1NameBytes), bytes = byte_order::readLe32(entry + Mc1NameBytes + 4);
            if (name.empty() || uint8_t(name[0]) == discsplice::Mc1Mark || offset + bytes > record.size) continue;
            // emplace keeps an existing entry, which makes the first copy of a name win across all
            // mc1 files, in record order.
            copies.emplace(name, Mc1Copy{start + offset, bytes, record.name + ".mc1 entry " + std::to_string(j)});
        }
    }
    return copies;
}

bool scanImage(const fs::path& path, CodeCollector& collector, std::string& error) {
    std::unique_ptr<discsplice::ImageStream> stream = discsplice::openImageFileForReading(path);
    if (!stream) {
        error = code_page::displayNarrow(path) + ": neither a folder of scenario files nor a disc image";
        return false;
    }
    discsplice::DiscImage image(std::move(stream));
    const discsplice::DirectoryTrees trees = readDirectoryTrees(image, discsplice::readVolumeDescriptors(image));
    if (!trees.fileList) {
        error = code_page::displayNarrow(path) + ": the image holds no data.lst";
        return false;
    }
    const std::vector<uint8_t> list = image.readExtent(trees.fileList->sector, trees.fileList->length);
    const discsplice::ExtensionNumbers extensions = discsplice::readExtensionNumbers(list);
    if (extensions.bin == 0) {
        error = code_page::displayNarrow(path) + ": its data.lst names no bin files";
        return false;
    }
    const std::vector<discsplice::FileRecord> records = discsplice::readRecords(list);
    std::map<std::string, Mc1Copy> copies = mc1Copies(image, records, extensions.mc1);
    // Assignment overwrites, so here the last record wins, unlike in the copies. The pointers
    // refer into `records`, which must stay unchanged while they are in use. ".bin" is added so
    // that the names compare with those in the mc1 entries.
    std::map<std::string, const discsplice::FileRecord*> bins;  // the last record of each name
    for (const discsplice::FileRecord& record : records)
        if (record.extension == extensions.bin) bins[record.name + ".bin"] = &record;
    for (const auto& [name, record] : bins) {
        if (copies.contains(name)) continue;
        VoiceCodeScanner scanner = collector.scannerFor(name);
        scanExtent(image, record->sector * discsplice::SectorBytes, record->size, scanner);
    }
    // Each copy is scanned, even if no bin record has its name. The origin in the file name shows
    // where in the image the code stands.
    for (const auto& [name, copy] : copies) {
        VoiceCodeScanner scanner = collector.scannerFor(name + " (" + copy.origin + ")");
        scanExtent(image, copy.position, copy.bytes, scanner);
    }
    return true;
}

}  // namespace

std::optional<ScenarioCodes> readScenarioCodes(const fs::path& path, std::string& error) {
    ScenarioCodes codes;
    CodeCollector collector(codes);
    std::error_code status;
    const fs::file_status kind = fs::status(path, status);
    try {
        // Anything that is neither a folder nor a regular file takes the last branch, where the
        // comma expression sets the error and yields false.
        const bool read = fs::is_directory(kind)      ? scanFolder(path, collector, error)
                          : fs::is_regular_file(kind) ? scanImage(path, collector, error)
                                                      : (error = code_page::displayNarrow(path) +
                                                                 (fs::exists(kind) ? ": neither a folder nor a disc image"
                                                                                   : ": no such file or folder"),
                                                         false);
        if (!read) return std::nullopt;
    } catch (const discsplice::Failure& failure) {
        error = code_page::displayNarrow(path) + ": " + failure.line();
        return std::nullopt;
    }
    return codes;
}

}  // namespace clipcheck
