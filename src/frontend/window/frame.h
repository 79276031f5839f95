#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/text_screen.h"
#include "frontend/window/font.h"

namespace kestrel {

inline constexpr int kFrameWidth = kColumns * kGlyphWidth;  // 640
inline constexpr int kFrameHeight = kRows * kGlyphHeight;   // 400

struct Rgb {
  std::uint8_t red, green, blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The 16 standard text colours.
inline constexpr std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// The cursor is a line across the bottom of its cell, in the cell's
// foreground colour.
inline constexpr int kCursorTop = 13;
inline constexpr int kCursorBottom = 14;

// The screen's pixels, the top row first, each pixel red, green and blue.
// Backgrounds 8 to 15 show as 0 to 7. The cursor shows when the screen shows
// it and `cursor_lit` (it blinks).
std::vector<std::uint8_t> render_frame(const TextScreen& screen, bool cursor_lit);

}  // namespace kestrel
