// The two games as the stand-in models them: their identity, the addresses of the code sites
// in their main module as linked, and where their data lies. These are the game's own facts,
// kept apart from the plug-in's tables so that the two are checked against each other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace game {

enum class Title { Zero, Ao };

inline constexpr int SiteCount = 10;
inline constexpr uint32_t LinkAddress = 0x08804000;
inline constexpr uint32_t ModuleSize = 0x300000;

struct TitleFacts {
    Title title;
    const char* name;
    const char* discId;
    uint32_t site[SiteCount];  // as linked; 0: the game has no such site
    uint32_t tickCounterOffset;
};

const TitleFacts& titleFacts(Title title);
// The title whose disc ID begins `umdData`, if any.
std::optional<Title> titleOfDisc(const std::string& umdData);

// The game's data, as linked, the same in both games.
inline constexpr uint32_t NativeRoutinesAt = 0x08A64000;  // routines the stand-in runs natively, 16 bytes each
inline constexpr uint32_t CommandTableAt = 0x08A65000;    // 8 bytes a script command
inline constexpr uint32_t GameStructureAt = 0x08A66000;   // holds the tick counter
inline constexpr uint32_t MessageSlotsAt = 0x08A6A000;    // a word per open message
inline constexpr uint32_t TextBufferAt = 0x08A6B000;
inline constexpr uint32_t TextBufferSize = 0x10000;
inline constexpr uint32_t StackTopAt = 0x08B00000;

// The display: two frame buffers of 16-bit pixels (bit 15 alpha, 5 bits a colour), shown in turn.
inline constexpr uint32_t FrameBuffers[2] = {0x44000000, 0x44044000};
inline constexpr uint32_t FrameStride = 512;  // pixels a row
inline constexpr uint32_t FrameHeight = 272;

}  // namespace game
