/*
 * Judges what a path holds by running the handheld's own start-up choice on it and trying the
 * clips it would then reach. checkClipSet picks the route: a regular file is mounted as a pack, a
 * folder with voice.pak, at3, ogg or wav is mounted as the game folder, and another folder goes
 * through cliphoard's collector. The steps share global state: mounting comes before
 * chooseClipFormat, whose outcome the later functions read from voicePack and gameContext. Trouble
 * with the input as a whole becomes a finding, trouble with one clip a verdict.
 */
#include "clip_sets.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <system_error>

#include "clip_collection.h"
#include "code_page.h"
#include "core/file_io.h"
#include "core/game_context.h"
#include "core/startup.h"
#include "file_io.h"
#include "little_endian.h"
#include "playback/voice_pack.h"
#include "stick_view.h"
#include "sys/firmware.h"

namespace clipcheck {
namespace {

namespace fs = std::filesystem;
using parlando::DecoderTableRow;

std::string lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, and a byte above 0x7F is
    // negative where char is signed, hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A row without an init function counts as absent. The callers here dereference the result
// untested, so they must pass the name of a row that has one.
const DecoderTableRow* formatRow(const char* name) {
    for (const DecoderTableRow& row : parlando::decoderTable)
        if (std::strncmp(row.name, name, sizeof row.name) == 0 && row.init != nullptr) return &row;
    return nullptr;
}

// The entry of `folder` named `name` in any letter case: the exact one first, as the device does.
std::optional<fs::path> entryInAnyCase(const fs::path& folder, const std::string& name) {
    std::error_code error;
    // symlink_status does not follow a link, so a link counts as an entry even when its target is
    // gone.
    if (fs::exists(fs::symlink_status(folder / name, error))) return folder / name;
    std::optional<std::string> found;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string candidate = entry->path().filename().string();
        // Directory order is unspecified, so the smallest spelling by byte value wins: of
        // "Voice.pak" and "VOICE.PAK" it is "VOICE.PAK", as 'O' sorts below 'o'.
        if (lower(candidate) == lower(name) && (!found || candidate < *found)) found = candidate;
    }
    if (!found) return std::nullopt;
    return folder / *found;
}

bool isGameFolder(const fs::path& folder) {
    for (const char* name : {"voice.pak", "at3", "ogg", "wav"})
        if (entryInAnyCase(folder, name)) return true;
    return false;
}

// Why openVoicePack gave the pack up, read from the header it read.
std::string whyPackRefused(const fs::path& pack) {
    uint8_t header[8] = {};
    // Stays -1 when the file cannot be opened, so a failed open and a failed read share the first
    // answer below.
    long long got = -1;
    if (auto file = file_io::openRegularFile(pack.c_str(), file_io::Access::Read))
        got = file_io::readUpTo(file->file.get(), header, sizeof header);
    // The tests follow the header's layout, four bytes of count and then four of tag, and each
    // relies on the ones before. A 6-byte file with a count of 3 passes the count tests and is
    // said to end inside its tag; only a complete header with a valid count leads to the last
    // answer.
    if (got < 0) return "it cannot be read";
    if (got < 4) return "it is shorter than its entry count";
    const uint32_t count = byte_order::readLe32(header);
    if (count == 0 || count > parlando::MaxVoicePackEntries)
        return "its entry count " + std::to_string(count) + " is not 1 to " + std::to_string(parlando::MaxVoicePackEntries);
    if (got < 8) return "it ends inside its format tag";
    return "the handheld cannot hold its index";
}

// Stops at a zero byte or after four, so the tag needs no terminator.
std::string tagText(const char* tag) {
    std::string text;
    for (size_t i = 0; i < 4 && tag[i] != 0; ++i) text += tag[i] >= 0x20 && tag[i] < 0x7F ? tag[i] : '?';
    return text;
}

// A pack entry the handheld's lookup never reaches.
std::optional<Verdict> unreachable(const parlando::VoicePackEntry& entry) {
    if (entry.voiceId == 0) return Verdict{false, "unreachable", "never played: id 0 is no voice code's"};
    // The lookup must return this very entry, compared by address, so `entry` has to be a
    // reference into voicePack's index; a copy would never match. Of two entries with id 9 at most
    // one can be returned, and the other gets a verdict here.
    const parlando::VoicePackEntry* found = parlando::findVoiceEntry(&parlando::voicePack, entry.voiceId);
    if (found == &entry) return std::nullopt;
    if (found != nullptr)
        return Verdict{false, "unreachable", "never played: an earlier entry of the index has the same id"};
    return Verdict{false, "unreachable", "never played: the index is out of order here, so the lookup misses it"};
}

void checkPackEntries(ClipSet& set, const fs::path& pack, const Progress& progress) {
    const parlando::VoicePackReader& reader = parlando::voicePack;
    const DecoderTableRow& row = *formatRow(parlando::gameContext.format);
    std::error_code error;
    // When the size cannot be read, `error` stays set and the past-the-end test below is skipped
    // for every entry.
    const uint64_t packBytes = fs::file_size(pack, error);
    set.kind = ClipSetKind::Pack;
    set.format = row.name;
    for (uint32_t i = 0; i < reader.loadedEntryCount; ++i) {
        const parlando::VoicePackEntry& entry = reader.index[i];
        const std::string id = std::to_string(entry.voiceId);
        std::optional<Verdict> verdict = unreachable(entry);
        if (!verdict) verdict = judgePackClip(row, reader.file, entry.offset, entry.size, "v" + id + "." + row.name);
        // Widened before adding: offset 0xFFFFFF00 with size 0x200 ends at 0x100000100, where a
        // 32-bit sum would wrap to 0x100 and seem to lie inside the pack.
        if (!error && uint64_t(entry.offset) + entry.size > packBytes) {
            verdict->playable = false;
            // An earlier reason is kept, since it already explains the refusal; the message gains
            // this second cause after "; ".
            if (verdict->reason.empty()) verdict->reason = "past-pack-end";
            verdict->message += std::string(verdict->message.empty() ? "" : "; ") + "its entry runs past the pack's end";
        }
        set.clips.push_back({"id " + id, row.name, id, *verdict});
        progress(i + 1, reader.loadedEntryCount);
    }
}

// After start-up's choice: false when it took no pack.
bool checkPack(ClipSet& set, const fs::path& pack, const std::string& subject, const Progress& progress) {
    const parlando::VoicePackReader& reader = parlando::voicePack;
    // A file of 0 means start-up holds no pack open, so the reader has nothing to tell and the
    // cause is read from the file itself.
    if (reader.file == 0) {
        set.findings.push_back({subject, "pack-refused", "the handheld does not take this pack: " + whyPackRefused(pack), true});
        return false;
    }
    // The count the header claims. It stays 0 when the file cannot be read, and then no index-cut
    // is reported, as no loaded count is below 0.
    uint32_t count = 0;
    if (auto file = file_io::openRegularFile(pack.c_str(), file_io::Access::Read))
        file_io::readUpTo(file->file.get(), &count, sizeof count);
    if (parlando::gameContext.formatInit == nullptr || !parlando::packMode(reader)) {
        const std::string why = parlando::gameContext.formatInit == nullptr
                                    ? "its format tag \"" + tagText(reader.formatTag) + "\" names no format the handheld plays"
                                    : "its index holds no whole entry";
        set.findings.push_back({subject, "pack-refused", "the handheld does not play from this pack: " + why, true});
        return false;
    }
    // A cut index does not stop the check: with 60 of 100 entries loaded, the finding is added and
    // those 60 are still judged.
    if (reader.loadedEntryCount < count)
        set.findings.push_back({subject, "index-cut", "the index ends after " + std::to_string(reader.loadedEntryCount) +
                                                        " of its " + std::to_string(count) + " entries", true});
    checkPackEntries(set, pack, progress);
    return true;
}

bool isLooseClipName(const std::string& name, const std::string& format) {
    // Accepts "v", 1 to 11 digits, a dot and the format, which must be given in lower case. dot -
    // 1 is the number of digits: "v.at3" has its dot at 1 and fails, "v7.at3" at 2 passes. The
    // order of the tests matters, as a missing dot must be ruled out before any arithmetic on it.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || lower(name.substr(dot + 1)) != format || dot < 2 || dot - 1 > MaxLooseDigits ||
        std::tolower(static_cast<unsigned char>(name[0])) != 'v')
        return false;
    return std::all_of(name.begin() + 1, name.begin() + long(dot), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> regularFileNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (entry->is_regular_file(error)) names.push_back(entry->path().filename().string());
    // Sorted to make the report's order independent of the directory's. The order is that of text,
    // so "v10.wav" precedes "v2.wav". A folder that cannot be read gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

void checkLooseFolder(ClipSet& set, const fs::path& gameFolder, const Progress& progress) {
    const DecoderTableRow& row = *formatRow(parlando::gameContext.format);
    set.kind = ClipSetKind::Loose;
    set.format = row.name;
    const fs::path folder = *entryInAnyCase(gameFolder, row.name);
    const std::vector<std::string> names = regularFileNames(folder);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (!isLooseClipName(name, row.name)) continue;
        // Built from GameFolderPath and the table's spelling of the format, not from `folder`, so
        // mountGameFolder must have run first.
        const std::string path = GameFolderPath + std::string(row.name) + "/" + name;
        // Leading zeros are kept: "v0042.wav" has the key "0042", not the plain decimal a pack
        // entry's id gets.
        const std::string digits = name.substr(1, name.rfind('.') - 1);
        set.clips.push_back({name, row.name, digits, judgeLooseClip(row, path, name)});
        // Skipped names make no call but count in both numbers: with three files of which the
        // second is no clip, the calls are 1 of 3 and 3 of 3.
        progress(i + 1, names.size());
    }
    for (const DecoderTableRow& other : parlando::decoderTable) {
        const std::optional<fs::path> otherFolder = entryInAnyCase(gameFolder, other.name);
        // Both references point into decoderTable, so comparing addresses tells the chosen row
        // from the rest. An empty folder is no finding, as no file in it goes unplayed.
        if (&other == &row || !otherFolder || regularFileNames(*otherFolder).empty()) continue;
        set.findings.push_back({std::string(other.name) + "/", "folder-not-played",
                                std::string("never played: the handheld plays the ") + row.name +
                                    " folder, the first of at3, ogg, wav here",
                                true});
    }
}

void checkGameFolder(ClipSet& set, const fs::path& folder, const Progress& progress) {
    mountGameFolder(folder);
    parlando::chooseClipFormat();
    const std::optional<fs::path> pack = entryInAnyCase(folder, "voice.pak");
    if (parlando::packMode(parlando::voicePack)) {
        checkPack(set, *pack, "voice.pak", progress);
        return;
    }
    // Outside pack mode checkPack ends in one of its two refusals, so this call only adds the
    // finding that says why. The loose folders are then checked if start-up settled on a format.
    if (pack) checkPack(set, *pack, "voice.pak", progress);
    if (parlando::gameContext.formatInit != nullptr) checkLooseFolder(set, folder, progress);
}

// Each clip as it will lie in the pack cliphoard makes of it.
void checkClipFolder(ClipSet& set, const fs::path& folder, const Progress& progress) {
    cliphoard::ClipFormatMap formats = cliphoard::emptyClipFormatMap();
    std::ostringstream collected;
    cliphoard::collectClips(folder, formats, collected);
    // The collector reports what it leaves out as lines of text, and each line becomes a failing
    // finding.
    std::istringstream lines(collected.str());
    for (std::string line; std::getline(lines, line);)
        set.findings.push_back({code_page::displayNarrow(folder), "not-packed", "cliphoard: " + line, true});
    mountGameFolder(folder);
    set.kind = ClipSetKind::Folder;
    size_t total = 0, done = 0;
    for (const auto& [extension, clips] : formats) total += clips.size();
    for (const auto& [extension, clips] : formats) {
        if (clips.empty()) continue;
        // The map's keys begin with the dot, so ".ogg" is passed on as "ogg".
        const DecoderTableRow& row = *formatRow(extension.c_str() + 1);
        set.format += std::string(set.format.empty() ? "" : ",") + row.name;
        for (const auto& [id, path] : clips) {
            const std::string name = code_page::displayNarrow(fs::path(path).filename());
            std::error_code error;
            const uint64_t bytes = fs::file_size(path, error);
            // This verdict stands unless both the size and the open succeed.
            Verdict verdict{false, "unopened", "refused: the file cannot be read"};
            const parlando::FileHandle file = parlando::fileOpen((GameFolderPath + name).c_str(), parlando::sys::IoReadOnly);
            // judgePackClip takes a 32-bit size, so this test precedes the cast: 4294967296 bytes
            // would become 0.
            if (!error && bytes > UINT32_MAX)
                verdict = {false, "too-large", "cliphoard cannot pack a clip of 4 GiB or more"};
            else if (!error && file != 0)
                verdict = judgePackClip(row, file, 0, uint32_t(bytes), name);
            if (file != 0) parlando::fileClose(file);
            set.clips.push_back({name, row.name, std::to_string(id), verdict});
            progress(++done, total);
        }
    }
    // Formats are joined with commas above, so a comma means at least two, as in "at3,ogg".
    if (set.format.find(',') != std::string::npos)
        set.findings.push_back({code_page::displayNarrow(folder), "formats",
                                "clips of several formats: cliphoard makes a pack of each, and the handheld plays the "
                                "one installed as voice.pak",
                                false});
}

}  // namespace

std::optional<ClipSet> checkClipSet(const fs::path& input, const Progress& progress, std::string& error) {
    std::error_code status;
    const fs::file_status kind = fs::status(input, status);
    ClipSet set;
    if (fs::is_regular_file(kind)) {
        mountPack(input);
        parlando::chooseClipFormat();
        // The result is not needed: a refused pack still yields a set, with the finding and no
        // clips.
        checkPack(set, input, code_page::displayNarrow(input.filename()), progress);
    } else if (fs::is_directory(kind)) {
        if (isGameFolder(input))
            checkGameFolder(set, input, progress);
        else
            checkClipFolder(set, input, progress);
    } else {
        error = code_page::displayNarrow(input) + ": " +
                (fs::exists(kind) ? "neither a voice pack nor a folder" : "no such file or folder");
        return std::nullopt;
    }
    // Judging reads through the globally held pack, so it is closed only after every branch is
    // done.
    parlando::closeVoicePack(&parlando::voicePack);
    return set;
}

}  // namespace clipcheck
