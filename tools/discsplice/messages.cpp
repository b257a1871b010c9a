#include "messages.h"

#include <ostream>
#include <string>

namespace discsplice {

void printLine(std::ostream& out, std::string_view text) {
    out << text << '\n' << std::flush;
}

void printLine(std::ostream& out, std::string_view text, std::string_view name) {
    out << text << name << '\n' << std::flush;
}

void printUsage(std::ostream& out) {
    printLine(out, messages::UsageTitle);
    printLine(out, messages::UsageCommand);
}

void printNotAdded(std::ostream& out, std::string_view name) {
    out << messages::FileNotAddedOpen << name << messages::FileNotAddedClose << '\n' << std::flush;
}

void printDone(std::ostream& out, std::uint32_t added, std::uint32_t notAdded) {
    out << messages::DoneAdded << added << messages::DoneNotAdded << notAdded << '\n' << std::flush;
}

}  // namespace discsplice
