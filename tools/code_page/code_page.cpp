/*
 * Converts file names between UTF-16 and the code page on Windows, and passes the bytes through
 * elsewhere. Both Windows directions first ask for the length and then convert. narrowFrom serves
 * two uses: exactNarrow rejects a name that would change, while displayNarrow accepts a substitute
 * character.
 */
#include "code_page.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace code_page {

#ifdef _WIN32
namespace {

std::wstring wideFrom(UINT codePage, const std::string& narrow) {
    const int narrowLength = static_cast<int>(narrow.size());
    const int length = MultiByteToWideChar(codePage, 0, narrow.data(), narrowLength, nullptr, 0);
    std::wstring wide(length > 0 ? length : 0, L'\0');
    if (!wide.empty()) {
        MultiByteToWideChar(codePage, 0, narrow.data(), narrowLength, wide.data(), length);
    }
    return wide;
}

// Without best fit a fullwidth "１" stays "?" instead of passing for "1". The UTF-8 code page
// takes neither that flag nor the default-character report; it only refuses lone surrogates.
std::optional<std::string> narrowFrom(UINT codePage, const std::wstring& wide, bool exact) {
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? (exact ? WC_ERR_INVALID_CHARS : 0) : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    // Stays null where the report is not allowed or not wanted; usedDefault then remains FALSE.
    BOOL* usedDefaultOut = utf8 || !exact ? nullptr : &usedDefault;
    const int wideLength = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(codePage, flags, wide.data(), wideLength, nullptr, 0,
                                           nullptr, usedDefaultOut);
    if (length <= 0) {
        // A length of 0 can mean an empty name or a failed conversion, so the name itself decides.
        if (wide.empty()) return std::string();
        return std::nullopt;
    }
    std::string narrow(length, '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), wideLength, narrow.data(), length, nullptr,
                        usedDefaultOut);
    // Converting back catches a change the system did not report, and for UTF-8 it is the only
    // test left here.
    if (exact && (usedDefault || wideFrom(codePage, narrow) != wide)) return std::nullopt;
    return narrow;
}

}  // namespace

std::filesystem::path pathFromArgument(const char* argument) {
    return std::filesystem::path(wideFrom(CP_ACP, argument));
}

std::optional<std::string> exactNarrow(const std::filesystem::path& path) {
    // GetACP gives the real number; CP_ACP is only an alias and would never equal CP_UTF8 in
    // narrowFrom.
    return narrowFrom(GetACP(), path.native(), true);
}

std::string displayNarrow(const std::filesystem::path& path) {
    return narrowFrom(GetACP(), path.native(), false).value_or(std::string());
}

#else

std::filesystem::path pathFromArgument(const char* argument) { return argument; }

std::optional<std::string> exactNarrow(const std::filesystem::path& path) { return path.native(); }

std::string displayNarrow(const std::filesystem::path& path) { return path.native(); }

#endif

void exactStandardOutput() {
#ifdef _WIN32
    // Text mode would write "\r\n" for each "\n".
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace code_page
