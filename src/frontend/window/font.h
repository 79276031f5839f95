#pragma once

#include <array>
#include <cstdint>

namespace kestrel {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// A character cell's pixels: a byte a row from the top, the leftmost pixel in
// the highest bit.
using Glyph = std::array<std::uint8_t, kGlyphHeight>;

// The 8x16 console font by code page 437 byte. Made at build time from the
// system's console font.
extern const std::array<Glyph, 256> kFont;

}  // namespace kestrel
