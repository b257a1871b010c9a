/*
 * Walks the directory trees of a disc image and gathers the sectors in use plus the place of the
 * file list. TreeWalk takes the volumes one by one: path tables and the root record come from the
 * descriptor, then directories wait in pending_ and are read whole, and their system use fields
 * lead to continuation areas. The visited sets and the byte total span all volumes, so a directory
 * shared by two trees is read once. finish must follow the last volume, because a later one may
 * hold an earlier file list record.
 */
#include "directory_tree.h"

#include <limits>
#include <set>
#include <span>
#include <string_view>
#include <utility>

#include "byte_order.h"
#include "failure.h"
#include "messages.h"
#include "system_use.h"

namespace discsplice {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t RootRecordInDescriptor = 156;
constexpr std::size_t RootRecordBytes = 34;
constexpr std::size_t PathTableSizeInDescriptor = 132;
constexpr std::size_t LittleEndianPathTables[] = {140, 144};
constexpr std::size_t BigEndianPathTables[] = {148, 152};

// Fields of a directory record.
constexpr std::size_t MinRecordBytes = 34;
constexpr std::size_t AttributeSectorsInRecord = 1;
constexpr std::size_t ExtentInRecord = 2;
constexpr std::size_t LengthInRecord = 10;
constexpr std::size_t FlagsInRecord = 25;
constexpr std::size_t UnitInRecord = 26;
constexpr std::size_t GapInRecord = 27;
constexpr std::size_t IdentifierLengthInRecord = 32;
constexpr std::size_t IdentifierInRecord = 33;
constexpr std::uint8_t DirectoryFlag = 0x02;

constexpr std::string_view FileListIdentifier = "data.lst";

[[noreturn]] void unreadable() {
    throw Failure(std::string(messages::TreeUnreadable));
}

std::uint64_t sectorsFor(std::uint64_t bytes) {
    return (bytes + SectorBytes - 1) / SectorBytes;
}

struct Record {
    std::span<const std::uint8_t> bytes;
    std::span<const std::uint8_t> identifier;
    std::span<const std::uint8_t> systemUse;

    // The data starts after the extended attribute record, whose length in sectors is added in 64
    // bits so the sum cannot wrap.
    std::uint64_t dataSector() const { return readLe32(bytes, ExtentInRecord) + std::uint64_t{bytes[AttributeSectorsInRecord]}; }
    std::uint32_t dataLength() const { return readLe32(bytes, LengthInRecord); }
    bool isDirectory() const { return (bytes[FlagsInRecord] & DirectoryFlag) != 0; }
    // "." and "..": the directory itself and its parent.
    bool isSelfOrParent() const { return identifier.size() == 1 && identifier[0] <= 1; }

    // The extended attribute record, then the data, which an interleaved file spreads over units
    // of sectors with gaps between them.
    Extent extent() const {
        std::uint64_t data = sectorsFor(dataLength());
        const std::uint64_t unit = bytes[UnitInRecord];
        // There is one gap fewer than there are units. For 5 data sectors, unit 2 and gap 3 there
        // are 3 units, so 2 gaps add 6 and the data spans 11 sectors.
        if (unit != 0 && data != 0) data += ((data + unit - 1) / unit - 1) * bytes[GapInRecord];
        const std::uint64_t start = readLe32(bytes, ExtentInRecord);
        return {start, dataSector() + data};
    }
};

// The record at the start of bytes, which holds its length byte at least.
Record parseRecord(std::span<const std::uint8_t> bytes) {
    const std::size_t length = bytes[0];
    // A length below 34 would put the fixed fields read later outside the record.
    if (length < MinRecordBytes || length > bytes.size()) unreadable();
    const auto record = bytes.first(length);
    const std::size_t identifierLength = record[IdentifierLengthInRecord];
    if (IdentifierInRecord + identifierLength > length) unreadable();
    // An identifier of even length is followed by a padding byte.
    const std::size_t systemUse = std::min(length, IdentifierInRecord + identifierLength + (identifierLength + 1) % 2);
    // For "data.lst" the identifier ends at 33 + 8 = 41 and the padding moves system use to 42; a
    // one-byte identifier ends at 34 and needs none.
    return {record, record.subspan(IdentifierInRecord, identifierLength), record.subspan(systemUse)};
}

class TreeWalk {
public:
    TreeWalk(DiscImage& image, DirectoryTrees& trees) : image_(image), trees_(trees) {}

    void volume(const VolumeDescriptor& descriptor) {
        const std::span<const std::uint8_t> bytes = descriptor.bytes;
        pathTables(bytes);
        const Record root = parseRecord(bytes.subspan(RootRecordInDescriptor, RootRecordBytes));
        trees_.taken.push_back(root.extent());
        // Every volume sets its own skip from its root directory, so the previous one must not
        // carry over.
        skip_.reset();
        pending_.push_back({root.dataSector(), root.dataLength()});
        for (bool first = true; !pending_.empty(); first = false) {
            const auto [sector, length] = pending_.back();
            pending_.pop_back();
            // A directory already read is passed over, which also ends a loop of directories that
            // refer back to each other.
            if (visitedDirectories_.insert(sector).second) directory(sector, length, first);
        }
    }

    void finish() {
        if (!fileList_) return;
        // Tested only now, so a record with sector 0 or length 0 that comes first hides a usable
        // one further on.
        if (fileList_->sector != 0 && fileList_->length != 0) trees_.fileList = fileList_;
    }

private:
    void pathTables(std::span<const std::uint8_t> descriptor) {
        const std::uint64_t sectors = sectorsFor(readLe32(descriptor, PathTableSizeInDescriptor));
        const auto take = [&](std::uint64_t start) {
            if (start != 0 && sectors != 0) trees_.taken.push_back({start, start + sectors});
        };
        for (const std::size_t at : LittleEndianPathTables) take(readLe32(descriptor, at));
        for (const std::size_t at : BigEndianPathTables) take(readBe32(descriptor, at));
    }

    // Directories and continuation areas of a sound volume never share a byte, so together they
    // cannot hold more bytes than the image; a tree that claims more is damaged or loops.
    Bytes readWhole(std::uint64_t position, std::uint64_t length) {
        read_ += length;
        // Runs before the buffer is made, so a false length cannot ask for more memory than the
        // image holds.
        if (read_ > image_.length() || position + length > image_.length()) unreadable();
        Bytes bytes(static_cast<std::size_t>(length));
        image_.readAt(position, bytes);
        return bytes;
    }

    void directory(std::uint64_t sector, std::uint32_t length, bool root) {
        const Bytes bytes = readWhole(sector * SectorBytes, length);
        const std::span<const std::uint8_t> all = bytes;
        for (std::size_t at = 0; at < all.size();) {
            if (all[at] == 0) {  // no record fits in the rest of this sector
                at = (at / SectorBytes + 1) * SectorBytes;
                continue;
            }
            // A record may not cross into the next sector; parseRecord rejects one longer than
            // this slice.
            const std::size_t sectorEnd = std::min<std::size_t>(all.size(), (at / SectorBytes + 1) * SectorBytes);
            const Record record = parseRecord(all.subspan(at, sectorEnd - at));
            // The root's first record decides how many bytes precede the entries in a system use
            // field; without a value the fields are not followed.
            if (root && at == 0) skip_ = protocolSkip(record.systemUse);
            // A field shorter than the skip becomes empty instead of reaching past its end.
            if (skip_) systemUse(record.systemUse.subspan(std::min<std::size_t>(*skip_, record.systemUse.size())));
            if (!record.isSelfOrParent()) entry(record, sector * SectorBytes + at);
            at += record.bytes.size();
        }
    }

    void entry(const Record& record, std::uint64_t position) {
        trees_.taken.push_back(record.extent());
        if (record.isDirectory()) {
            // Queued rather than read at once, so a deep tree cannot exhaust the call stack.
            pending_.push_back({record.dataSector(), record.dataLength()});
            return;
        }
        const std::string_view identifier(reinterpret_cast<const char*>(record.identifier.data()), record.identifier.size());
        // Positions are compared because the walk does not follow image order; the maximum start
        // value lets the first match in.
        if (identifier == FileListIdentifier && position < fileListPosition_) {
            fileListPosition_ = position;
            fileList_ = FileListLocation{readLe32(record.bytes, ExtentInRecord), record.dataLength()};
        }
    }

    // Follows every chain of continuation areas, each area once.
    void systemUse(std::span<const std::uint8_t> entries) {
        std::vector<ContinuationArea> areas = continuations(entries);
        while (!areas.empty()) {
            const ContinuationArea area = areas.back();
            areas.pop_back();
            // Marked before reading, so a chain that points back to itself ends.
            if (!visitedAreas_.insert({area.sector, area.offset}).second) continue;
            const std::uint64_t end = std::uint64_t{area.offset} + area.length;
            const Bytes bytes = readWhole(area.sector * SectorBytes + area.offset, area.length);
            // With 2048-byte sectors, offset 2000 and length 100 end at byte 2100, so the area
            // takes 2 sectors.
            trees_.taken.push_back({area.sector, area.sector + sectorsFor(end)});
            const std::vector<ContinuationArea> more = continuations(bytes);
            areas.insert(areas.end(), more.begin(), more.end());
        }
    }

    DiscImage& image_;
    DirectoryTrees& trees_;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> pending_;
    std::set<std::uint64_t> visitedDirectories_;
    std::set<std::pair<std::uint32_t, std::uint32_t>> visitedAreas_;
    std::optional<std::uint8_t> skip_;
    std::optional<FileListLocation> fileList_;
    std::uint64_t fileListPosition_ = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t read_ = 0;
};

}  // namespace

DirectoryTrees readDirectoryTrees(DiscImage& image, const VolumeDescriptors& descriptors) {
    DirectoryTrees trees;
    TreeWalk walk(image, trees);
    for (const VolumeDescriptor& descriptor : descriptors.volumes) walk.volume(descriptor);
    walk.finish();
    return trees;
}

}  // namespace discsplice
