/*
 * Splits a fixed number of pixels among glyphs, or rounds each advance by itself. chooseWidths
 * first takes the codes that have a fixedWidth off the total, then shares the rest among the free
 * codes by largest remainder, so the sum comes out exact or the call returns nothing.
 * naturalWidths keeps no total and cannot fail.
 */
#include "glyph_widths.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace fontgen {

namespace {

constexpr int MinWidth = 3;

}  // namespace

std::optional<int> fixedWidth(int code) {
    if (code < FirstPrintable) return BoxWidth;
    if (code >= '0' && code <= '9') return 9;
    switch (code) {
    case ' ': return 4;
    case ':': return 4;
    case 'A': return 11;
    case 'V': return 11;
    case 'l': return 4;
    case 'o': return 9;
    case '|': return 4;
    default: return std::nullopt;
    }
}

std::optional<std::array<int, GlyphCount>> chooseWidths(const std::array<double, GlyphCount>& advances) {
    std::array<int, GlyphCount> widths{};
    std::vector<int> free;
    int remaining = TotalWidth;
    double freeAdvance = 0;
    for (int c = 0; c < GlyphCount; ++c) {
        if (auto w = fixedWidth(c)) {
            widths[c] = *w;
            remaining -= *w;
        } else {
            free.push_back(c);
            freeAdvance += advances[c];
        }
    }
    // Also keeps the division below from a zero divisor.
    if (free.empty() || freeAdvance <= 0 || remaining < MinWidth * static_cast<int>(free.size())) {
        return std::nullopt;
    }

    // Largest remainder: floor every scaled advance, then hand the pixels left over to the
    // glyphs that lost most by the floor.
    const double scale = remaining / freeAdvance;
    // Runs parallel to free: lost[i] belongs to code free[i], not to code i.
    std::vector<double> lost;
    for (int c : free) {
        double exact = advances[c] * scale;
        widths[c] = std::max(MinWidth, static_cast<int>(std::floor(exact)));
        remaining -= widths[c];
        // Negative for a glyph raised to MinWidth, which puts it behind every floored one.
        lost.push_back(exact - widths[c]);
    }
    if (remaining < 0) return std::nullopt;  // MinWidth lifted too many narrow glyphs
    std::vector<size_t> order(free.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Stable, so on equal losses the lower code gets the pixel.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lost[a] > lost[b]; });
    // Example: advances 5, 6 and 7 sharing 20 pixels scale to 5.56, 6.67 and 7.78; the floors
    // leave 2 pixels, giving 5, 7 and 8.
    for (int i = 0; i < remaining; ++i) ++widths[free[order[i]]];  // remaining < free.size()
    return widths;
}

std::array<int, GlyphCount> naturalWidths(const std::array<double, GlyphCount>& advances) {
    std::array<int, GlyphCount> widths{};
    for (int c = FirstPrintable; c < GlyphCount; ++c) widths[c] = std::max(1, static_cast<int>(std::lround(advances[c])));
    return widths;
}

}  // namespace fontgen
