// The stand-in's sceDmacMemcpy: copies within guest memory and from the plug-in's own buffers,
// the firmware's error rules, and the record of transfers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "firmware/stand_in.h"
#include "sys/firmware.h"

namespace {

class Dmac : public testing::Test {
protected:
    void SetUp() override { standin::resetFirmware(); }
    void TearDown() override { standin::resetFirmware(); }
};

constexpr uint32_t Ram = 0x08900000;
constexpr uint32_t Vram = 0x44000000;

}  // namespace

// 271 is no multiple of 2, so a copy done in whole words would miss the tail or write past it. The
// pattern repeats only after 256 bytes, which makes a shifted copy show.
TEST_F(Dmac, CopiesOddSizesBetweenGuestAndHostMemory) {
    std::vector<uint8_t> image(271);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + 1);
    // Two bytes into video memory the start is not word-aligned, and screen[-1] below is still
    // guest memory.
    uint8_t* screen = standin::guestBytes(Vram + 2, 271);
    EXPECT_EQ(sceDmacMemcpy(screen, image.data(), 271), 0);
    EXPECT_EQ(std::memcmp(screen, image.data(), 271), 0);
    // The bytes on either side must keep the 0 left by the reset.
    EXPECT_EQ(screen[-1], 0);
    EXPECT_EQ(screen[271], 0);

    // The second copy takes the first one's result as its source, so both ends are now guest
    // memory.
    uint8_t* work = standin::guestBytes(Ram, 271);
    EXPECT_EQ(sceDmacMemcpy(work, screen, 271), 0);
    EXPECT_EQ(std::memcmp(work, image.data(), 271), 0);

    const std::vector<standin::DmaTransfer> transfers = standin::dmaTransfers();
    ASSERT_EQ(transfers.size(), 2u);
    EXPECT_EQ(transfers[0].destination, Vram + 2);
    // A host pointer has no guest address, and the record holds 0 for it.
    EXPECT_EQ(transfers[0].source, 0u) << "the plug-in's own memory";
    EXPECT_EQ(transfers[1].destination, Ram);
    EXPECT_EQ(transfers[1].source, Vram + 2);
    EXPECT_EQ(transfers[1].size, 271u);
}

TEST_F(Dmac, ErrorsCopyNothingAndAreRecorded) {
    uint8_t* screen = standin::guestBytes(Vram, 16);
    // Only 8 bytes are left from here to the end of video memory, so the 64-byte case runs 56
    // bytes over.
    uint8_t* lastVramBytes = standin::guestBytes(Vram + standin::VramSize - 8, 8);
    std::vector<uint8_t> source(64, 0xAB);
    struct Case {
        void* destination;
        const void* source;
        uint32_t size;
        int error;
    };
    // The source has just 64 bytes, so the 0x80000000 size must be refused before anything is
    // read.
    const Case cases[] = {
        {screen, source.data(), 0, int(0x80000104)},
        {nullptr, source.data(), 16, int(0x80000103)},
        {screen, nullptr, 16, int(0x80000103)},
        {screen, source.data(), 0x80000000u, int(0x80000023)},
        {lastVramBytes, source.data(), 64, int(0x80000103)},  // runs past video memory
    };
    for (const Case& c : cases) EXPECT_EQ(sceDmacMemcpy(c.destination, c.source, c.size), c.error) << c.size;
    EXPECT_EQ(screen[0], 0);
    // These 8 bytes are within video memory, yet they stay 0: a transfer that does not fit is
    // refused whole, not cut short.
    EXPECT_EQ(lastVramBytes[0], 0);
    // Failed calls are recorded too, in call order and with their error, so the list lines up with
    // the cases.
    const std::vector<standin::DmaTransfer> transfers = standin::dmaTransfers();
    ASSERT_EQ(transfers.size(), std::size(cases));
    for (size_t i = 0; i < transfers.size(); ++i) EXPECT_EQ(transfers[i].result, cases[i].error) << i;
}

TEST_F(Dmac, ResetForgetsTheTransfers) {
    uint8_t byte = 1;
    sceDmacMemcpy(standin::guestBytes(Ram, 1), &byte, 1);
    ASSERT_EQ(standin::dmaTransfers().size(), 1u);
    standin::resetFirmware();
    EXPECT_TRUE(standin::dmaTransfers().empty());
}

// Tests may keep a guest pointer across a reset. The second round writes through the same pointers
// again, so it fails if only the first reset clears the memory they point to.
TEST_F(Dmac, EveryResetZeroesGuestMemoryWrittenThroughAPointerKeptFromBefore) {
    uint8_t* const screen = standin::guestBytes(Vram, 4);
    uint8_t* const work = standin::guestBytes(Ram, 4);
    for (int reset = 0; reset < 2; ++reset) {
        screen[3] = 0x5A;
        work[0] = 0xA5;
        standin::resetFirmware();
        EXPECT_EQ(screen[3], 0) << "after reset " << reset;
        EXPECT_EQ(work[0], 0) << "after reset " << reset;
    }
}
