// Fault injection: tests make chosen firmware calls fail so that the plug-in's failure paths
// run. A failing call returns the firmware's error for it and does nothing else.
#pragma once

#include <cstdint>
#include <string>

namespace standin {

enum class FaultCall : int {
    IoOpen, IoRead, IoWrite, IoLseek, IoDopen, IoDclose,
    AllocPartition, QueryModule,
    CreateThread, StartThread, CreateEventFlag, CreateMutex, WaitEventFlag,
    AudioReserve, AudioRelease, AudioOutput,
    AtracSetData, AtracGetStreamInfo, AtracAddStream, AtracDecode,
    Count
};

// Let `after` calls succeed, then fail the next `times` calls (0: every call from then on).
void failCall(FaultCall call, uint32_t after = 0, uint32_t times = 1);
// Every open of a path that contains `fragment` fails.
void failOpensOf(const std::string& fragment);
void clearFaults();

// For the firmware's own calls: counts the call and tells whether it must fail.
bool shouldFail(FaultCall call);
bool shouldFailOpen(const std::string& path);
uint32_t callCount(FaultCall call);

}  // namespace standin
