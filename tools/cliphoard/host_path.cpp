/*
 * Converts paths between the wide form Windows uses and its ANSI code page. Each Windows
 * conversion calls the system twice, first for the length and then for the characters, and gives
 * an empty result when the first call reports none. Elsewhere the bytes pass unchanged.
 */
#include "host_path.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace cliphoard {

#ifdef _WIN32

std::filesystem::path pathFromArgument(const char* argument) {
    const int length = MultiByteToWideChar(CP_ACP, 0, argument, -1, nullptr, 0);
    // Passing -1 counts the closing zero: "ab" gives 3, so the string holds 2 and the zero lands
    // on its own terminator.
    std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
    if (!wide.empty()) MultiByteToWideChar(CP_ACP, 0, argument, -1, wide.data(), length);
    return std::filesystem::path(wide);
}

// Characters the code page lacks come out as its default character.
std::string narrowPath(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    const int wideLength = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string narrow(length > 0 ? length : 0, '\0');
    if (!narrow.empty()) {
        WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, narrow.data(), length, nullptr,
                            nullptr);
    }
    return narrow;
}

#else

std::filesystem::path pathFromArgument(const char* argument) { return argument; }

std::string narrowPath(const std::filesystem::path& path) { return path.native(); }

#endif

}  // namespace cliphoard
