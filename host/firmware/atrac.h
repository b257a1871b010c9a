// The stand-in's ATRAC library (sceAtrac3plus): error results, and what tests look at.
#pragma once

namespace standin {

inline constexpr int AtracErrorBadFrame = int(0x80630002);
inline constexpr int AtracErrorNoFreeId = int(0x80630003);
inline constexpr int AtracErrorBadId = int(0x80630005);
inline constexpr int AtracErrorUnknownFormat = int(0x80630006);
inline constexpr int AtracErrorBadCodecParams = int(0x80630008);
inline constexpr int AtracErrorAllDataLoaded = int(0x80630009);
inline constexpr int AtracErrorSizeTooSmall = int(0x80630011);
inline constexpr int AtracErrorOddOutput = int(0x80630014);
inline constexpr int AtracErrorAddTooMuch = int(0x80630018);
inline constexpr int AtracErrorNotEnoughData = int(0x80630023);
inline constexpr int AtracErrorAllDataDecoded = int(0x80630024);
inline constexpr int AtracErrorLowLevel = int(0x80630031);

// remainingFrames values besides a count of whole buffered frames.
inline constexpr int AtracAllDataInMemory = -1;
inline constexpr int AtracRestOfStreamBuffered = -2;

inline constexpr int AtracIdCount = 4;  // 0-1 ATRAC3plus, 2-3 ATRAC3

void resetAtrac();  // releases every id
int atracIdsInUse();

}  // namespace standin
