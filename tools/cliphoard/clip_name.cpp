#include "clip_name.h"

#include <array>
#include <string_view>

namespace cliphoard {
namespace {

constexpr std::array<std::string_view, 3> ClipExtensions = {".at3", ".ogg", ".wav"};
constexpr size_t MinStemLength = 2;
constexpr size_t MaxStemLength = 10;

// Works on the native string (wide on Windows), so no code page conversion can get
// in the way; every character the rule accepts is ASCII.
template <class Char>
bool sameAscii(std::basic_string_view<Char> text, std::string_view ascii) {
    if (text.size() != ascii.size()) return false;
    for (size_t i = 0; i < ascii.size(); ++i) {
        if (text[i] != static_cast<Char>(ascii[i])) return false;
    }
    return true;
}

template <class Char>
std::optional<uint32_t> stemVoiceId(std::basic_string_view<Char> stem) {
    if (stem.size() < MinStemLength || stem.size() > MaxStemLength) return std::nullopt;
    if (stem[0] != Char('v')) return std::nullopt;
    uint32_t id = 0;  // at most nine digits, so no overflow
    for (Char c : stem.substr(1)) {
        if (c < Char('0') || c > Char('9')) return std::nullopt;
        id = id * 10 + static_cast<uint32_t>(c - Char('0'));
    }
    if (id == 0) return std::nullopt;
    return id;
}

template <class Char>
std::optional<ClipName> parseName(std::basic_string_view<Char> name) {
    const size_t dot = name.rfind(Char('.'));
    if (dot == name.npos) return std::nullopt;
    for (std::string_view extension : ClipExtensions) {
        if (!sameAscii(name.substr(dot), extension)) continue;
        const std::optional<uint32_t> id = stemVoiceId(name.substr(0, dot));
        if (!id) return std::nullopt;
        return ClipName{std::string(extension), *id};
    }
    return std::nullopt;
}

}  // namespace

std::optional<ClipName> parseClipName(const std::filesystem::path& fileName) {
    using Char = std::filesystem::path::value_type;
    return parseName(std::basic_string_view<Char>(fileName.native()));
}

}  // namespace cliphoard
