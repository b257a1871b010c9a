// The game's paths through its hook sites: each enters the site's routine with the registers
// the game holds there and returns what the game goes on with.
#pragma once

#include <cstdint>

namespace testgame {

inline constexpr int SiteCount = 10;
inline constexpr uint32_t SoundText = 1;
inline constexpr uint32_t SoundSwitch = 2;

enum class TextPath { Character, ControlByte, ControlSequence };

// The routine that holds each site, and the site's own word; 0: the game has no such site.
uint32_t siteRoutine(int site);
uint32_t siteAddress(int site);

void scriptCommand(uint32_t code);                                            // site 3
TextPath textByte(uint8_t byte);                                              // site 4
void controlLetter(uint8_t letter, uint32_t letterAddress, uint32_t number);  // site 0
void ownVoice(uint32_t number);                                               // site 8
void textSound();                                                             // site 1
void pageSwitchSound();                                                       // site 2
uint32_t readController(uint32_t held);                                       // site 5
uint32_t countTick();                                                         // site 6
void closeMessageSlot(uint32_t slot);                                         // site 7
void presentFrame(uint32_t frame, uint32_t frameBuffer);                      // site 9

// The game's routines that the site code calls report here.
struct GameRoutines {
    void (*sound)(uint32_t sound, uint32_t volume);
    void (*ownVoice)(uint32_t number);
};
extern GameRoutines gameRoutines;

inline constexpr uint32_t MessageSlotCount = 16;
uint32_t messageSlotsAddress();

}  // namespace testgame
