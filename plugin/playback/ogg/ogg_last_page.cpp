#include "playback/ogg/ogg_last_page.h"

#include <cstring>

#include "playback/ogg/ogg_page.h"
#include "sys/clip_refusal.h"
#include "sys/firmware.h"

namespace parlando {
namespace {

constexpr int64_t StepBytes = 65535;
constexpr uint32_t ChunkBytes = 4096;

// Static, not on readThread's stack. `chunk` holds the clip's bytes from `chunkAt`.
struct TailScan {
    const ov_callbacks* io;
    void* source;
    int64_t end;
    uint32_t bytesRead;
    bool failed;
    int64_t chunkAt;
    uint32_t chunkFill;
    uint8_t chunk[ChunkBytes];
    uint8_t header[OggPageHeaderBytes + OggMaxSegments];
};

// Makes the chunk hold the `count` bytes at `at` (or those up to the end), starting it at `at`
// when it does not and keeping what it already holds from there; false once reading fails or
// would pass the bound.
bool holdBytes(TailScan* scan, int64_t at, uint32_t count) {
    if (scan->failed) return false;
    if (at >= scan->chunkAt && at + count <= scan->chunkAt + scan->chunkFill) return true;
    const int64_t heldEnd = scan->chunkAt + scan->chunkFill;
    const uint32_t kept = at >= scan->chunkAt && at < heldEnd ? uint32_t(heldEnd - at) : 0;
    std::memmove(scan->chunk, scan->chunk + (kept ? at - scan->chunkAt : 0), kept);
    const int64_t left = scan->end - at;
    const uint32_t fill = left < ChunkBytes ? uint32_t(left) : ChunkBytes;
    const uint32_t wanted = fill - kept;
    scan->failed = wanted > MaxLastPageScanBytes - scan->bytesRead ||
                   scan->io->seek_func(scan->source, at + kept, sys::SeekSet) != 0 ||
                   scan->io->read_func(scan->chunk + kept, 1, wanted, scan->source) != wanted;
    scan->bytesRead += wanted;
    scan->chunkAt = at;
    scan->chunkFill = scan->failed ? 0 : fill;
    return !scan->failed;
}

bool holdByte(TailScan* scan, int64_t at) { return holdBytes(scan, at, 1); }

// `count` is within a page header, so it never passes the chunk.
bool copyBytes(TailScan* scan, int64_t at, uint8_t* into, uint32_t count) {
    if (!holdBytes(scan, at, count)) return false;
    std::memcpy(into, scan->chunk + (at - scan->chunkAt), count);
    return true;
}

bool checksumBytes(TailScan* scan, int64_t at, uint32_t count, uint32_t* checksum) {
    while (count > 0) {
        if (!holdByte(scan, at)) return false;
        const uint32_t offset = uint32_t(at - scan->chunkAt);
        const uint32_t held = scan->chunkFill - offset;
        const uint32_t taken = count < held ? count : held;
        *checksum = continueOggChecksum(*checksum, scan->chunk + offset, taken);
        at += taken;
        count -= taken;
    }
    return true;
}

enum class Found { Page, NoPage, Cut };

// Whether an intact page starts at `at`, as libogg's sync takes it: the capture pattern and the
// checksum, nothing else. A page running past the end is cut: the scan ends there.
Found pageAt(TailScan* scan, int64_t at, OggPageHeader* fields, uint32_t* pageBytes) {
    uint8_t* header = scan->header;
    if (scan->end - at < OggPageHeaderBytes) return Found::Cut;
    // The header with its longest lacing held at once: the scan goes on from `at` after a miss.
    const int64_t left = scan->end - at;
    const uint32_t headerMost = sizeof scan->header;
    if (!holdBytes(scan, at, left < headerMost ? uint32_t(left) : headerMost) ||
        !copyBytes(scan, at, header, OggPageHeaderBytes))
        return Found::Cut;
    if (!parseOggPageHeader(header, fields)) return Found::NoPage;
    const uint32_t segments = fields->segmentCount;
    if (scan->end - at < OggPageHeaderBytes + segments ||
        !copyBytes(scan, at + OggPageHeaderBytes, header + OggPageHeaderBytes, segments))
        return Found::Cut;
    const uint32_t body = oggBodyBytes(header + OggPageHeaderBytes, segments);
    *pageBytes = OggPageHeaderBytes + segments + body;
    if (scan->end - at < *pageBytes) return Found::Cut;
    uint32_t checksum = oggChecksumFromStart(header, OggPageHeaderBytes + segments);
    if (!checksumBytes(scan, at + OggPageHeaderBytes + segments, body, &checksum)) return Found::Cut;
    return checksum == fields->checksum ? Found::Page : Found::NoPage;
}

// After a miss the sync looks for the next 'O'.
int64_t nextCapture(TailScan* scan, int64_t at) {
    for (++at; at < scan->end && holdByte(scan, at); ++at)
        if (scan->chunk[at - scan->chunkAt] == 'O') return at;
    return scan->end;
}

// Scans from `begin` to the end; true when a page was found, its stream in `serial`.
bool lastPageFrom(TailScan* scan, int64_t begin, uint32_t* serial) {
    bool found = false;
    int64_t at = begin;
    while (at < scan->end && !scan->failed) {
        OggPageHeader fields{};
        uint32_t pageBytes = 0;
        const Found page = pageAt(scan, at, &fields, &pageBytes);
        if (page == Found::Cut) break;
        if (page == Found::NoPage) {
            at = nextCapture(scan, at);
            continue;
        }
        *serial = fields.serial;
        found = true;
        at += pageBytes;
    }
    return found;
}

bool lastPageIsOf(TailScan* scan, uint32_t serial) {
    // A step from the start that finds no page would have Tremor scan it again for ever.
    for (int64_t begin = scan->end; begin > 0 && !scan->failed;) {
        begin = begin > StepBytes ? begin - StepBytes : 0;
        uint32_t last = 0;
        if (!lastPageFrom(scan, begin, &last)) continue;
        if (scan->failed) break;
        return last == serial || sys::refused(sys::ClipRefusal::ChainedStream, last);
    }
    return sys::refused(sys::ClipRefusal::LastPageNotFound);
}

}  // namespace

bool isLastPageOfStream(const ov_callbacks& callbacks, void* source, uint32_t serial) {
    if (callbacks.seek_func == nullptr || callbacks.seek_func(source, 0, sys::SeekCurrent) == -1) return true;
    static TailScan state;
    TailScan* scan = &state;
    std::memset(scan, 0, sizeof *scan);
    scan->io = &callbacks;
    scan->source = source;
    if (callbacks.tell_func == nullptr || callbacks.seek_func(source, 0, sys::SeekEnd) != 0) return false;
    scan->end = callbacks.tell_func(source);
    if (scan->end < 0) return false;
    return lastPageIsOf(scan, serial) && callbacks.seek_func(source, 0, sys::SeekSet) == 0;
}

}  // namespace parlando
