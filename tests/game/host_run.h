// Running the built parlando-host on a memory stick and disc in a temporary folder, and
// reading the trace and the heard audio it leaves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_media.h"

namespace gametest {

namespace fs = std::filesystem;

// One trace line: its fields, numbers kept as numbers.
struct TraceEvent {
    std::map<std::string, std::string> text;
    std::map<std::string, int64_t> numbers;
    std::string event() const { return text.at("event"); }
    int64_t tick() const { return numbers.at("tick"); }
    int64_t operator[](const std::string& key) const { return numbers.at(key); }
};

struct HeardAudio {
    uint32_t rate = 0;
    std::vector<int16_t> samples;  // interleaved stereo
};

struct HostRun {
    int status;
    std::string out;
    std::vector<TraceEvent> trace;  // empty when no trace was written
    HeardAudio heard;
};

class HostMedia {
public:
    explicit HostMedia(const char* discId);
    void writeClip(const std::string& stickPath, const std::string& bytes);
    void writeSettings(const std::string& ini);
    // Runs parlando-host with the scenario and `extraArguments`, writing trace and audio.
    HostRun run(const std::string& scenario, const std::vector<std::string>& extraArguments = {});
    fs::path folder() const { return folder_.path(); }

private:
    testing_media::TempFolder folder_;
};

std::vector<TraceEvent> parseTrace(const std::string& lines);
HeardAudio readWav(const fs::path& path);

// The events named `event`, in order.
std::vector<TraceEvent> eventsNamed(const std::vector<TraceEvent>& trace, const std::string& event);

}  // namespace gametest
