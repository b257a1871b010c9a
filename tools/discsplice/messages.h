/*
 * Holds the texts the program shows and declares the functions that print them to a stream the
 * caller picks. Fixed texts are views of string literals, so they stay valid for the whole run and
 * can be handed around without copying.
 */
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace discsplice::messages {

inline constexpr std::string_view UsageTitle = "Usage :";
inline constexpr std::string_view UsageCommand = "\tdiscsplice iso dir_scns";
inline constexpr std::string_view ScnFileFound = "Scn File Found :";
inline constexpr std::string_view NoScnFileFound = "No Scn File Found";
// Opening yields just a null stream, whether the file is missing, access is refused or it is a
// FIFO, so the text names no cause.
inline constexpr std::string_view OpenIsoFailed = "Open iso failed.";
inline constexpr std::string_view FileListNotFound = "data.lst not found";
inline constexpr std::string_view ExtensionsNotFound = "bin or mc1 not found";
inline constexpr std::string_view FileAdded = "File Added :";
inline constexpr std::string_view FileNotAddedOpen = "************ File not Added :";
inline constexpr std::string_view FileNotAddedClose = "****************";
inline constexpr std::string_view DoneAdded = "Done. Added :";
inline constexpr std::string_view DoneNotAdded = ", not Added :";

// Refusals: each stops the run before the image is written.
inline constexpr std::string_view ScnFileTooLarge = "Scn File too large :";
// planPlacement appends the entry's name directly, without a space: "a.bin" gives "Image full,
// cannot place :a.bin".
inline constexpr std::string_view ImageFull = "Image full, cannot place :";
inline constexpr std::string_view TreeUnreadable = "Directory tree of iso unreadable.";

// Failed operations on the open image.
inline constexpr std::string_view SeekIsoFailed = "Seek iso failed.";
// Failure takes a std::string, and a view does not convert to one implicitly, so code that throws
// one of these texts must build the string itself.
inline constexpr std::string_view ReadIsoFailed = "Read iso failed.";
inline constexpr std::string_view WriteIsoFailed = "Write iso failed.";
inline constexpr std::string_view SyncIsoFailed = "Sync iso failed.";
inline constexpr std::string_view CloseIsoFailed = "Close iso failed.";
inline constexpr std::string_view ReadScnFileFailed = "Read scn file failed :";

}  // namespace discsplice::messages

namespace discsplice {

// Each message is one line. Lines are buffered: the run flushes them once, at its end.
void printLine(std::ostream& out, std::string_view text);
void printLine(std::ostream& out, std::string_view text, std::string_view name);
void printUsage(std::ostream& out);
void printNotAdded(std::ostream& out, std::string_view name);
void printDone(std::ostream& out, std::uint32_t added, std::uint32_t notAdded);

}  // namespace discsplice
