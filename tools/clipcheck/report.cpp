/*
 * Turns the checked clips and, when scenarios were given, the voice codes found in them into
 * findings and totals, then prints both as text or JSON. collectFindings fills the two together
 * and calls codeFindings for the codes. writeReport then derives the verdict from the findings
 * that fail, and only after that hands everything to one of the two writers, which just print. The
 * value it returns is the verdict that the printed report states.
 */
#include "report.h"

#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "json_text.h"

namespace clipcheck {
namespace {

// The text report shows `subject` and `message`; `reason` and `fails` reach the output only
// through the JSON. A finding with `fails` set turns the verdict of the whole run negative.
struct Finding {
    std::string subject;
    std::string reason;
    std::string message;
    bool fails;
};

// The counts are filled while findings are collected; `passes` is settled later, in writeReport.
// `clips` equals `playable` plus the sum of the counts in `notPlayed`.
struct Summary {
    size_t clips = 0;
    size_t playable = 0;
    std::map<std::string, size_t> notPlayed;  // by reason
    size_t codes = 0;
    size_t codesWithoutClip = 0;
    size_t clipsWithoutCode = 0;
    // Playable clips only.
    double seconds = 0;
    bool passes = true;
};

// What a code names a clip by in this set: the number, or a loose file's digits as written.
std::optional<std::string> codeKey(const ClipSet& set, const CodeUse& use) {
    // Outside a loose set leading zeros do not matter: "#00042v" gives the key "42". In a loose
    // set it gives "00042", so "#42v" and "#00042v" ask for two different clips there.
    if (set.kind != ClipSetKind::Loose) return std::to_string(use.number);
    if (use.digits.size() > MaxLooseDigits) return std::nullopt;
    return use.digits;
}

// Names at most three files to keep the finding short: five files a to e give "a, b, c and 2
// more".
std::string places(const CodeUse& use) {
    std::string text;
    for (size_t i = 0; i < use.files.size() && i < 3; ++i) text += (i ? ", " : "") + use.files[i];
    if (use.files.size() > 3) text += " and " + std::to_string(use.files.size() - 3) + " more";
    return text;
}

std::string clipNameFor(const ClipSet& set, const std::string& key) {
    // Where the format is a comma-separated list, its first part stands in the message. Without a
    // comma find gives npos, and substr keeps the whole text.
    const std::string format = set.format.empty() ? "<format>" : set.format.substr(0, set.format.find(','));
    return "v" + key + "." + format;
}

// Checks each written code against the clip keys. `named` collects the keys for the caller, which
// looks up clips without a code in it and so must call this first.
std::vector<Finding> codeFindings(const ClipSet& set, const ScenarioCodes& codes, Summary& summary,
                                  std::set<std::string>& named) {
    std::set<std::string> keys;
    // Clips that do not play are included: their codes do have a clip, and the clip gets a finding
    // of its own.
    for (const ClipResult& clip : set.clips) keys.insert(clip.key);
    std::vector<Finding> findings;
    for (const auto& [written, use] : codes.codes) {
        ++summary.codes;
        const std::optional<std::string> key = codeKey(set, use);
        std::string why;
        // The order matters: a missing key is ruled out first, so the last test may dereference
        // it, and id 0 is reported as such even if a clip has that key. `why` stays empty when the
        // code has its clip.
        if (!key)
            why = "more than 11 digits: the handheld makes no clip's name of it";
        else if (set.kind != ClipSetKind::Loose && use.number == 0)
            why = "id 0, which the handheld never plays";
        else if (!keys.contains(*key))
            why = "no clip " + clipNameFor(set, *key);
        // Must come before the `continue` below, or clips that are properly named would be
        // reported as lacking a code.
        if (key) named.insert(*key);
        if (why.empty()) continue;
        ++summary.codesWithoutClip;
        findings.push_back({written + " in " + places(use), "code-without-clip", why, true});
    }
    return findings;
}

// The order of the findings is the order of the report: those of the input, clips that do not
// play, codes without a clip, clips without a code.
std::vector<Finding> collectFindings(const ReportInput& input, Summary& summary) {
    std::vector<Finding> findings;
    for (const InputFinding& finding : input.set.findings)
        findings.push_back({finding.subject, finding.reason, finding.message, finding.fails});
    for (const ClipResult& clip : input.set.clips) {
        ++summary.clips;
        if (clip.verdict.playable) {
            ++summary.playable;
            summary.seconds += clip.verdict.seconds();
            continue;
        }
        ++summary.notPlayed[clip.verdict.reason];
        findings.push_back({clip.label, clip.verdict.reason, clip.verdict.message, true});
    }
    // Without scenarios no clip can be said to lack a code, so both code checks are left out and
    // their counts stay 0.
    if (!input.codes) return findings;
    std::set<std::string> named;
    for (Finding& finding : codeFindings(input.set, *input.codes, summary, named)) findings.push_back(finding);
    // Clips that do not play are looked at again here, so one clip can have two findings and count
    // in both `notPlayed` and `clipsWithoutCode`.
    for (const ClipResult& clip : input.set.clips) {
        if (named.contains(clip.key)) continue;
        ++summary.clipsWithoutCode;
        findings.push_back({clip.label, "clip-without-code", "no voice code of the scenarios names it", false});
    }
    return findings;
}

std::string duration(double seconds) {
    // Rounded before it is split, so no field can show 60: 3599.6 becomes 3600 and prints as
    // 1:00:00. The value must not be negative, as the cast goes to an unsigned type.
    const auto whole = static_cast<unsigned long long>(seconds + 0.5);
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

void writeText(const ReportInput& input, const std::vector<Finding>& findings, const Summary& summary,
               std::ostream& out) {
    for (const Finding& finding : findings) out << finding.subject << ": " << finding.message << "\n";
    out << "clips: " << summary.clips << ", playable: " << summary.playable;
    const size_t notPlayed = summary.clips - summary.playable;
    out << ", not played: " << notPlayed;
    if (notPlayed != 0) {
        out << " (";
        bool first = true;
        for (const auto& [reason, count] : summary.notPlayed) {
            out << (first ? "" : ", ") << reason << " " << count;
            first = false;
        }
        out << ")";
    }
    out << "\n";
    if (input.codes)
        out << "voice codes: " << summary.codes << " in " << input.codes->files << " scenario files, without a clip: "
            << summary.codesWithoutClip << "; clips no code names: " << summary.clipsWithoutCode << "\n";
    out << "playing time: " << duration(summary.seconds) << "\n";
    // A pass without scenarios makes no statement about voice codes, since none were checked.
    out << (summary.passes ? "Every clip plays" : "Not every clip plays or has its code")
        << (input.codes && summary.passes ? " and every voice code has its clip.\n" : ".\n");
}

const char* kindName(ClipSetKind kind) {
    return kind == ClipSetKind::Pack ? "pack" : kind == ClipSetKind::Loose ? "loose" : "folder";
}

// The keys are the same with or without scenarios. Without them `codes` is an empty list, and
// `scenarios_input` being null is what tells this from scenarios that hold no code.
void writeJson(const ReportInput& input, const std::vector<Finding>& findings, const Summary& summary,
               std::ostream& out) {
    out << "{\"clips_input\":" << jsonString(input.clips) << ",\"scenarios_input\":"
        << (input.codes ? jsonString(input.scenarios) : "null") << ",\"kind\":\"" << kindName(input.set.kind)
        << "\",\"format\":" << jsonString(input.set.format) << ",\n\"findings\":[";
    for (size_t i = 0; i < findings.size(); ++i)
        out << (i ? ",\n" : "\n") << "{\"subject\":" << jsonString(findings[i].subject) << ",\"reason\":"
            << jsonString(findings[i].reason) << ",\"message\":" << jsonString(findings[i].message)
            << ",\"fails\":" << (findings[i].fails ? "true" : "false") << "}";
    out << "],\n\"clips\":[";
    for (size_t i = 0; i < input.set.clips.size(); ++i) {
        const ClipResult& clip = input.set.clips[i];
        const Verdict& verdict = clip.verdict;
        char seconds[32];
        // Formatted outside the stream, which fixes three decimals and leaves the caller's number
        // settings on `out` alone.
        std::snprintf(seconds, sizeof seconds, "%.3f", verdict.seconds());
        out << (i ? ",\n" : "\n") << "{\"clip\":" << jsonString(clip.label) << ",\"format\":\"" << clip.format
            << "\",\"key\":" << jsonString(clip.key) << ",\"playable\":" << (verdict.playable ? "true" : "false")
            << ",\"reason\":" << (verdict.playable ? "null" : jsonString(verdict.reason))
            << ",\"rate\":" << verdict.sampleRate << ",\"channels\":" << verdict.channels
            << ",\"frames\":" << verdict.totalFrames << ",\"seconds\":" << seconds << "}";
    }
    out << "],\n\"codes\":[";
    if (input.codes) {
        size_t i = 0;
        for (const auto& [written, use] : input.codes->codes) {
            out << (i++ ? ",\n" : "\n") << "{\"code\":" << jsonString(written) << ",\"count\":" << use.count
                << ",\"files\":[";
            for (size_t f = 0; f < use.files.size(); ++f) out << (f ? "," : "") << jsonString(use.files[f]);
            out << "]}";
        }
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", summary.seconds);
    out << "],\n\"summary\":{\"clips\":" << summary.clips << ",\"playable\":" << summary.playable << ",\"not_played\":{";
    bool first = true;
    for (const auto& [reason, count] : summary.notPlayed) {
        out << (first ? "" : ",") << jsonString(reason) << ":" << count;
        first = false;
    }
    out << "},\"codes\":" << summary.codes << ",\"codes_without_clip\":" << summary.codesWithoutClip
        << ",\"clips_without_code\":" << summary.clipsWithoutCode << ",\"seconds\":" << seconds
        << ",\"passes\":" << (summary.passes ? "true" : "false") << "}}\n";
}

}  // namespace

bool writeReport(const ReportInput& input, bool json, std::ostream& out) {
    Summary summary;
    const std::vector<Finding> findings = collectFindings(input, summary);
    // One failing finding is enough. "clip-without-code" is added with `fails` false, so unused
    // clips leave the verdict true.
    for (const Finding& finding : findings)
        if (finding.fails) summary.passes = false;
    if (json)
        writeJson(input, findings, summary, out);
    else
        writeText(input, findings, summary, out);
    // Flushed so that a failed write shows in the state of `out` on return; the verdict does not
    // cover it.
    out.flush();
    return summary.passes;
}

}  // namespace clipcheck
