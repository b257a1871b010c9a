/*
 * Runs parlando-host as a separate process and turns the files it leaves into values a test can
 * compare. HostMedia lays out a memory stick and a disc in its temporary folder; clips and
 * settings must be written there before run starts the program. Its trace goes through parseTrace
 * and its audio through readWav, and a missing file simply leaves that part of the result empty.
 */
#include "host_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace gametest {
namespace {

using testing_media::shellQuoted;

// Builds the value lowest byte first, so 44 AC 00 00 gives 44100 on any machine. The cast to
// uint8_t keeps bytes from 0x80 up from being sign-extended, and at() throws when the data is too
// short.
uint32_t le32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= uint32_t(uint8_t(bytes.at(at + i))) << (8 * i);
    return value;
}

// A JSON string as the trace writes it: \" \\ and \u00XX escapes.
std::string unescape(const std::string& line, size_t& at) {
    // On entry the position is at the opening quote; on return it is just past the closing one.
    std::string text;
    for (++at; line.at(at) != '"'; ++at) {
        if (line[at] != '\\') {
            text += line[at];
            continue;
        }
        ++at;
        if (line.at(at) == 'u') {
            text += char(std::stoi(line.substr(at + 1, 4), nullptr, 16));
            // Stops on the last hex digit, as the loop's own step moves past it.
            at += 4;
        } else {
            text += line[at];
        }
    }
    ++at;
    return text;
}

}  // namespace

HostMedia::HostMedia(const char* discId) {
    testing_media::writeFile(folder() / "disc0/UMD_DATA.BIN", discId);
    fs::create_directories(folder() / "ms0/PSP/parlando");
}

void HostMedia::writeClip(const std::string& stickPath, const std::string& bytes) {
    testing_media::writeFile(folder() / "ms0" / stickPath, bytes);
}

void HostMedia::writeSettings(const std::string& ini) { writeClip("PSP/parlando/parlando.ini", ini); }

HostRun HostMedia::run(const std::string& scenario, const std::vector<std::string>& extraArguments) {
    const fs::path script = folder() / "test.scenario";
    const fs::path trace = folder() / "trace.jsonl";
    const fs::path wav = folder() / "heard.wav";
    // Leftovers of an earlier run would otherwise be taken for this run's output if the host fails
    // before writing.
    fs::remove(trace);
    fs::remove(wav);
    testing_media::writeFile(script, scenario);
    std::string command = shellQuoted(std::string(PARLANDO_BIN_DIR) + "/parlando-host") + " --ms " +
                          shellQuoted((folder() / "ms0").string()) + " --disc " + shellQuoted((folder() / "disc0").string()) +
                          " --scenario " + shellQuoted(script.string()) + " --trace " + shellQuoted(trace.string()) + " --wav " +
                          shellQuoted(wav.string());
    for (const std::string& argument : extraArguments) command += " " + shellQuoted(argument);
    // Error output joins the normal output, so a failed status check can print both.
    const testing_media::CommandResult host = testing_media::runCommand(command + " 2>&1");
    HostRun run{host.status, host.output, {}, {}};
    if (fs::exists(trace)) run.trace = parseTrace(testing_media::readFile(trace));
    if (fs::exists(wav)) run.heard = readWav(wav);
    return run;
}

std::vector<TraceEvent> parseTrace(const std::string& lines) {
    std::vector<TraceEvent> events;
    std::istringstream input(lines);
    std::string line;
    while (std::getline(input, line)) {
        TraceEvent event;
        // Skips the opening brace. The parser takes flat objects whose values are strings or whole
        // numbers.
        size_t at = 1;
        while (at < line.size() && line[at] == '"') {
            const std::string key = unescape(line, at);
            ++at;  // ':'
            if (line.at(at) == '"') {
                event.text[key] = unescape(line, at);
            } else {
                size_t used = 0;
                event.numbers[key] = std::stoll(line.substr(at), &used);
                at += used;
            }
            if (line.at(at) == ',') ++at;
        }
        // A malformed end is reported as a test failure, but the event is kept and parsing goes
        // on.
        EXPECT_EQ(line.substr(at), "}") << line;
        events.push_back(event);
    }
    return events;
}

HeardAudio readWav(const fs::path& path) {
    const std::string bytes = testing_media::readFile(path);
    HeardAudio audio;
    // Chunks start after the 12-byte RIFF header. Each has 8 bytes of header and is padded to an
    // even size, so a size of 5 moves on by 8 + 6 = 14.
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + ((le32(bytes, at + 4) + 1) & ~1u)) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = le32(bytes, at + 4);
        // The rate follows the chunk header and two 16-bit fields: 8 + 2 + 2 = 12.
        if (id == "fmt ") audio.rate = le32(bytes, at + 12);
        if (id != "data") continue;
        audio.samples.resize(size / 2);
        for (size_t i = 0; i < audio.samples.size(); ++i)
            audio.samples[i] = int16_t(uint16_t(uint8_t(bytes[at + 8 + 2 * i]) | uint8_t(bytes[at + 9 + 2 * i]) << 8));
    }
    return audio;
}

// Copies the matches; a trace line without an "event" field makes event() throw.
std::vector<TraceEvent> eventsNamed(const std::vector<TraceEvent>& trace, const std::string& event) {
    std::vector<TraceEvent> named;
    for (const TraceEvent& line : trace)
        if (line.event() == event) named.push_back(line);
    return named;
}

}  // namespace gametest
