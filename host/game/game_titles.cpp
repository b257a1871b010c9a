/*
 * Keeps each game's addresses and disc ID in one constant table, found by title or disc data.
 */
#include "game/game_titles.h"

namespace game {
namespace {

constexpr TitleFacts titles[2] = {
    {Title::Zero, "zero", "NPJH-50311",
     {0x088F4C54, 0x088F652C, 0x088F6408, 0x0880A010, 0x088F4B3C, 0x089DD550, 0x0883DAE0, 0x088F4FB4, 0, 0x08A1D58C},
     12504},
    {Title::Ao, "ao", "NPJH-50473",
     {0x088FC7DC, 0x088FDA4C, 0x088FD868, 0x0880A09C, 0x088FC300, 0x08A02C68, 0x0883F14C, 0x088FC640, 0x088FC3E8,
      0x08A42CB0},
     12600},
};

}  // namespace

const TitleFacts& titleFacts(Title title) { return titles[title == Title::Zero ? 0 : 1]; }

// Compares the first 10 characters, the length of both IDs, so trailing data is ignored and
// shorter input matches neither.
std::optional<Title> titleOfDisc(const std::string& umdData) {
    for (const TitleFacts& facts : titles)
        if (umdData.compare(0, 10, facts.discId) == 0) return facts.title;
    return std::nullopt;
}

}  // namespace game
