// Turns a PC console font (PSF version 1, 8x16) read from standard input into
// the C++ source of kFont, written to the file named by the argument. Each
// code page 437 character takes the glyph that the font's Unicode table gives
// it; a character missing there takes the glyph at its own byte, the order of
// the PC's fonts.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/cp437.h"
#include "frontend/window/font.h"

namespace {

constexpr unsigned char kMagic0 = 0x36, kMagic1 = 0x04;
constexpr unsigned char kMode512 = 0x01, kModeHasTable = 0x02, kModeHasSequences = 0x04;
constexpr char32_t kSequenceStart = 0xFFFE, kGlyphEnd = 0xFFFF;

int fail(const std::string& why) {
  std::cerr << "font_convert: " << why << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: font_convert OUTPUT.cpp < FONT.psf");
  const std::vector<unsigned char> psf((std::istreambuf_iterator<char>(std::cin)),
                                       std::istreambuf_iterator<char>());
  if (psf.size() < 4 || psf[0] != kMagic0 || psf[1] != kMagic1) {
    return fail("not a PSF version 1 font");
  }
  const unsigned mode = psf[2];
  const std::size_t height = psf[3];
  const std::size_t glyphs = (mode & kMode512) ? 512 : 256;
  if (height != kestrel::kGlyphHeight) return fail("the font is not 16 pixels high");
  const std::size_t table_start = 4 + glyphs * height;
  if (psf.size() < table_start) return fail("the font is cut short");

  // Which glyph shows each character, from the Unicode table.
  std::vector<int> glyph_of(256, -1);
  if (mode & (kModeHasTable | kModeHasSequences)) {
    std::size_t glyph = 0;
    bool in_sequence = false;
    for (std::size_t at = table_start; at + 1 < psf.size() && glyph < glyphs; at += 2) {
      const char32_t value = psf[at] | (psf[at + 1] << 8);
      if (value == kGlyphEnd) {
        ++glyph;
        in_sequence = false;
      } else if (value == kSequenceStart) {
        in_sequence = true;
      } else if (!in_sequence) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
          const auto character = kestrel::cp437_to_unicode(static_cast<unsigned char>(byte));
          if (character == value && glyph_of[byte] < 0) {
            glyph_of[byte] = static_cast<int>(glyph);
          }
        }
      }
    }
  }

  const std::filesystem::path output = argv[1];
  const std::filesystem::path partial = output.string() + ".partial";
  {
    std::ofstream out(partial);
    out << "// Made by font_convert from the system's console font.\n"
        << "#include \"frontend/window/font.h\"\n\n"
        << "namespace kestrel {\n\n"
        << "const std::array<Glyph, 256> kFont = {{\n";
    for (std::size_t byte = 0; byte < 256; ++byte) {
      const std::size_t glyph =
          glyph_of[byte] >= 0 ? static_cast<std::size_t>(glyph_of[byte]) : byte;
      out << "    {{";
      for (std::size_t row = 0; row < height; ++row) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x", psf[4 + glyph * height + row]);
        out << (row ? ", " : "") << hex;
      }
      out << "}},\n";
    }
    out << "}};\n\n}  // namespace kestrel\n";
    if (!out) return fail("cannot write " + partial.string());
  }
  std::filesystem::rename(partial, output);
  return 0;
}
