// What clipcheck found: one line per finding, then the summary; or all of it as one JSON document.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "clip_sets.h"
#include "scenario_codes.h"

namespace clipcheck {

struct ReportInput {
    std::string clips;      // the arguments as given
    std::string scenarios;  // empty when none was given
    const ClipSet& set;
    const std::optional<ScenarioCodes>& codes;
};

// True when every clip plays and every voice code has its clip.
bool writeReport(const ReportInput& input, bool json, std::ostream& out);

}  // namespace clipcheck
