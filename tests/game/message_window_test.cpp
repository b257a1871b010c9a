// The message window's text: what the game types shows in the window, page by page, wrapped to
// the window's width; control bytes and voice codes leave no mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/guest_memory.h"
#include "game/dialog_game.h"
#include "game/message_font.h"
#include "game/message_window.h"
#include "game/scenario.h"
#include "game_fixture.h"
#include "sys/firmware.h"

using namespace game;

namespace {

using Screen = std::vector<uint16_t>;  // FrameStride x FrameHeight pixels

class WindowText : public testing::Test {
protected:
    // The frame buffer the game presented last when the scenario ends. `presented` runs after
    // each frame with its number, from 1.
    Screen screenAfter(const std::string& source, const std::function<void(uint32_t)>& presented = nullptr) {
        std::ostringstream out;
        Trace trace(&out);
        DialogGame dialogGame(fixture.module, trace);
        Screen screen;
        dialogGame.onFramePresented = [&](uint32_t, uint32_t frameBuffer) {
            const auto* pixels = reinterpret_cast<const uint16_t*>(standin::guestBytes(frameBuffer, FrameStride * FrameHeight * 2));
            screen.assign(pixels, pixels + FrameStride * FrameHeight);
            if (presented) presented(dialogGame.frame());
        };
        playScenario(parseScenario(source, "s"), dialogGame);
        return screen;
    }
    gametest::GameFixture fixture{Title::Zero};
};

bool inTextRows(uint32_t row, uint32_t column, uint32_t lines) {
    return row >= TextTop && row < TextTop + (lines - 1) * LinePitch + MessageGlyphRows && column >= TextLeft &&
           column < TextLeft + TextWidth;
}

// Pixels where the two screens differ, and whether all of them lie in the first `lines` text rows.
size_t differences(const Screen& a, const Screen& b, uint32_t lines, bool& allInText) {
    size_t count = 0;
    allInText = true;
    for (uint32_t row = 0; row < FrameHeight; ++row)
        for (uint32_t column = 0; column < FrameStride; ++column)
            if (a[row * FrameStride + column] != b[row * FrameStride + column]) {
                ++count;
                allInText = allInText && inTextRows(row, column, lines);
            }
    return count;
}

TEST_F(WindowText, TypedTextDiffersFromTheEmptyWindowInTheTextRowsOnly) {
    const Screen empty = screenAfter("message 0x55 \"\\p\"\nwait text\n");
    const Screen typed = screenAfter("message 0x55 \"Good morning.\\p\"\nwait text\n");
    bool allInText = false;
    EXPECT_GT(differences(empty, typed, 1, allInText), 100u);
    EXPECT_TRUE(allInText);
}

TEST_F(WindowText, TextAppearsAsItIsTyped) {
    const Screen two = screenAfter("message 0x55 \"AB CD\\p\"\nticks 2\n");
    const Screen whole = screenAfter("message 0x55 \"AB CD\\p\"\nwait text\n");
    const Screen prefix = screenAfter("message 0x55 \"AB\\p\"\nwait text\n");
    EXPECT_EQ(two, prefix);
    EXPECT_NE(two, whole);
}

TEST_F(WindowText, VoiceCodesAndControlBytesAreNotDrawn) {
    const Screen plain = screenAfter("message 0x55 \"Good morning.\\p\"\nwait text\n");
    const Screen coded = screenAfter("message 0x55 \"#1001vGood \\x03morning.#\\p\"\nwait text\n");
    EXPECT_EQ(coded, plain);
}

TEST_F(WindowText, APageSwitchClearsTheWindow) {
    const Screen second = screenAfter("message 0x55 \"First page.\\pSecond.\\p\"\nwait text\npress circle\nwait page\nwait text\n");
    const Screen alone = screenAfter("message 0x55 \"Second.\\p\"\nwait text\n");
    EXPECT_EQ(second, alone);
}

// What another party copies into both frame buffers, as the plug-in draws its strip, is gone
// from each once the game has presented it again: over the backdrop, and over a window whose
// text no longer changes.
TEST_F(WindowText, WhatWasCopiedIntoTheFrameBuffersIsPaintedOver) {
    const std::string source = "message 0x55 \"Good morning.\\p\"\nwait text\nticks 6\n";
    uint32_t frames = 0;
    const Screen clean = screenAfter(source, [&](uint32_t frame) { frames = frame; });
    const std::vector<uint16_t> band(FrameStride * 16, 0x801F);
    const Screen over = screenAfter(source, [&](uint32_t frame) {
        if (frame != frames - 2) return;
        for (uint32_t frameBuffer : FrameBuffers)
            for (uint32_t top : {0u, TextTop}) {
                void* const rows = standin::guestBytes(frameBuffer + top * FrameStride * 2, uint32_t(band.size() * 2));
                ASSERT_EQ(sceDmacMemcpy(rows, band.data(), uint32_t(band.size() * 2)), 0);
            }
    });
    EXPECT_EQ(over, clean);
}

// The window fed as the game feeds it: each character with the rest of its word.
MessageWindow typed(const std::string& text) {
    MessageWindow window;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x01') {
            window.breakLine();
            continue;
        }
        const size_t end = text.find_first_of(" \x01", i + 1);
        window.type(uint8_t(text[i]), std::string_view(text).substr(i + 1, (end == std::string::npos ? text.size() : end) - i - 1));
    }
    return window;
}

uint32_t widthOf(const std::string& line) {
    uint32_t width = 0;
    for (char c : line) width += messageGlyphWidth(uint8_t(c));
    return width;
}

TEST(MessageWindowWrap, LinesBreakAtSpacesWithinTheWidth) {
    const std::string text =
        "The train to the capital leaves at nine, and the platform is still quiet this early in the morning; "
        "remember to pack the map before you go.";
    const MessageWindow window = typed(text);
    ASSERT_GE(window.lines().size(), 3u);
    std::string joined;
    for (const std::string& line : window.lines()) {
        EXPECT_LE(widthOf(line), TextWidth) << line;
        EXPECT_NE(line.front(), ' ') << line;
        joined += (joined.empty() || joined.back() == ' ' ? "" : " ") + line;
    }
    EXPECT_EQ(joined, text);
}

TEST(MessageWindowWrap, LineBreakByteAndOverlongWords) {
    EXPECT_EQ(typed("one\x01two").lines(), (std::vector<std::string>{"one", "two"}));
    const std::string word(200, 'W');
    const MessageWindow window = typed(word);
    ASSERT_GT(window.lines().size(), 1u);
    for (const std::string& line : window.lines()) EXPECT_LE(widthOf(line), TextWidth);
    EXPECT_GT(widthOf(window.lines().front()) + messageGlyphWidth('W'), TextWidth);
}

TEST(MessageWindowWrap, TheLastLinesShowWhenThePageHoldsMore) {
    Screen many(FrameStride * FrameHeight, 0), last(FrameStride * FrameHeight, 0);
    typed("one\x01two\x01three\x01" "four\x01" "five").paint(many.data());
    typed("three\x01" "four\x01" "five").paint(last.data());
    EXPECT_EQ(many, last);
}

}  // namespace
