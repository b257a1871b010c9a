/*
 * Marks entries of an mc1 file in the caller's buffer; storing the changed bytes is left to the
 * caller, who learns from the result whether there are any.
 */
#include "mc1_file.h"

#include <algorithm>
#include <string_view>

#include "byte_order.h"

namespace discsplice {
bool markMc1Entries(std::span<std::uint8_t> mc1, const std::set<std::string, std::less<>>& addedNames) {
    bool marked = false;
    if (mc1.size() < 4) return marked;
    const std::uint64_t count = readLe32(mc1, 0);
    // The 64-bit index keeps 32 * j from wrapping even for a huge stored count. In a 48-byte file
    // only entry 0 is visited, as entry 1 would start at 48.
    for (std::uint64_t j = 0; j < count && Mc1FirstEntry + Mc1EntryBytes * j < mc1.size(); ++j) {
        const auto name = mc1.subspan(static_cast<std::size_t>(Mc1FirstEntry + Mc1EntryBytes * j));
        const auto end = std::find(name.begin(), name.end(), 0);
        if (end == name.end() || name[0] == Mc1Mark) continue;
        const std::string_view text(reinterpret_cast<const char*>(name.data()),
                                    static_cast<std::size_t>(end - name.begin()));
        if (!addedNames.contains(text)) continue;
        name[0] = Mc1Mark;
        marked = true;
    }
    return marked;
}

}  // namespace discsplice
