/*
 * Builds the output lines from the fixed texts plus names and counts, ending each with a plain
 * newline so that printing does not force a flush.
 */
#include "messages.h"

#include <ostream>
#include <string>

namespace discsplice {

void printLine(std::ostream& out, std::string_view text) {
    out << text << '\n';
}

void printLine(std::ostream& out, std::string_view text, std::string_view name) {
    out << text << name << '\n';
}

void printUsage(std::ostream& out) {
    printLine(out, messages::UsageTitle);
    printLine(out, messages::UsageCommand);
}

void printNotAdded(std::ostream& out, std::string_view name) {
    out << messages::FileNotAddedOpen << name << messages::FileNotAddedClose << '\n';
}

// With 3 and 1 the line reads "Done. Added :3, not Added :1".
void printDone(std::ostream& out, std::uint32_t added, std::uint32_t notAdded) {
    out << messages::DoneAdded << added << messages::DoneNotAdded << notAdded << '\n';
}

}  // namespace discsplice
