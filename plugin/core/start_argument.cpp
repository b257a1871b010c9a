#include "core/start_argument.h"

#include <cstring>

namespace parlando {
namespace {

constexpr uint32_t MaxDeviceNameLength = 15;

bool isDeviceNameCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A device name ("ms0", "ef0", "host0") and its colon, then at least one more character, all
// within the block, which ends with the path's NUL and holds no other. A block of a UID's size is
// always the UID: no path that names a module is that short.
bool isOwnPath(const char* text, SceSize length) {
    if (length <= sizeof(SceUID) || text[length - 1] != 0 || std::strlen(text) != length - 1) return false;
    uint32_t name = 0;
    while (name < length - 1 && isDeviceNameCharacter(text[name])) ++name;
    return name >= 1 && name <= MaxDeviceNameLength && text[name] == ':' && name + 1 < length - 1;
}

bool namesInternalStorage(const char* path) {
    return (path[0] == 'e' || path[0] == 'E') && (path[1] == 'f' || path[1] == 'F') && path[2] == '0' && path[3] == ':';
}

}  // namespace

StartArgument readStartArgument(SceSize length, const void* block) {
    if (length == 0) return {StartForm::Nothing, -1, Storage::MemoryStick};
    if (block == nullptr) return {StartForm::Unusable, -1, Storage::MemoryStick};
    const auto* text = static_cast<const char*>(block);
    if (isOwnPath(text, length))
        return {StartForm::OwnPath, -1, namesInternalStorage(text) ? Storage::Internal : Storage::MemoryStick};
    if (length < sizeof(SceUID)) return {StartForm::Unusable, -1, Storage::MemoryStick};
    SceUID uid = 0;
    std::memcpy(&uid, block, sizeof uid);
    return {uid < 0 ? StartForm::Unusable : StartForm::GameUid, uid, Storage::MemoryStick};
}

}  // namespace parlando
