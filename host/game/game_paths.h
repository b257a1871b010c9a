// The game's paths through its hook sites, run one at a time in the interpreter. Each path
// starts from registers the game would hold there, and checks afterwards what the game relies
// on: the results it uses and the registers a call keeps (s0-s7, gp, sp, fp). A path that
// finds them broken raises a GameFault.
#pragma once

#include <cstdint>
#include <functional>

#include "game/game_module.h"
#include "game/interpreter.h"

namespace game {

enum class TextPath { Character, ControlByte, ControlSequence };

class GamePaths {
public:
    GamePaths(const GameModule& module, Interpreter& interpreter);

    // The game routines the stand-in provides: the sound routine (a0 sound, t0 volume), the
    // controller read (the buttons held now), the game's own voice (a0 the number).
    std::function<void(uint32_t sound, uint32_t volume)> onSound;
    std::function<uint32_t()> heldButtons;
    std::function<void(uint32_t number)> onOwnVoice;

    void scriptCommand(uint32_t code);                                         // site 3
    TextPath textByte(uint8_t byte);                                           // site 4
    void controlLetter(uint8_t letter, uint32_t letterAddress, uint32_t number);  // site 0
    void ownVoice(uint32_t number);                                            // site 8, `ao` only
    void textSound();                                                          // site 1
    void pageSwitchSound();                                                    // site 2
    uint32_t readController();                                                 // site 5: the buttons the game sees
    uint32_t countTick();                                                      // site 6: the counter's new value
    void closeMessage(uint32_t slot);                                          // site 7
    void presentFrame(uint32_t frame);                                         // site 9

    const GameModule& module() const { return module_; }

private:
    Cpu entryRegisters() const;
    void run(int site, Cpu& cpu, uint32_t notKept = 0);

    const GameModule& module_;
    Interpreter& interpreter_;
    uint32_t frameToPresent_ = 0;
    bool presented_ = false;
};

const char* siteName(int site);

}  // namespace game
