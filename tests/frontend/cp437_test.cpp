/*
 * Checks the code page 437 table both ways: bytes 1 to 255 show distinct characters, byte 0 shows
 * as a space, and printable ASCII shows as itself. Each upper-half character maps back to its
 * byte, and characters outside the table map to nothing.
 */
#include "frontend/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace kestrel {
namespace {

TEST(Cp437, EveryByteShowsItsOwnCharacter) {
  std::set<char32_t> shown;
  for (int byte = 1; byte < 256; ++byte) {
    shown.insert(cp437_to_unicode(static_cast<unsigned char>(byte)));
  }
  // Byte 0 is left out of the set because it shows as a space, the same character as byte 32.
  EXPECT_EQ(shown.size(), 255u);
  EXPECT_EQ(cp437_to_unicode(0), U' ');
  for (int byte = 32; byte < 127; ++byte) {
    EXPECT_EQ(cp437_to_unicode(static_cast<unsigned char>(byte)), static_cast<char32_t>(byte));
  }
}

TEST(Cp437, TypedCharactersComeBackAsTheirBytes) {
  for (int byte = 128; byte < 256; ++byte) {
    const auto back = unicode_to_cp437(cp437_to_unicode(static_cast<unsigned char>(byte)));
    ASSERT_TRUE(back.has_value()) << byte;
    EXPECT_EQ(*back, byte);
  }
  struct Case {
    char32_t typed;
    int byte;
  };
  for (const Case c : {Case{U'é', 130}, Case{U'Ñ', 165}, Case{U'▒', 177}, Case{U'ß', 225}}) {
    EXPECT_EQ(unicode_to_cp437(c.typed), c.byte);
  }
  // Plain ASCII such as 'a' gets no byte back here, even though byte 97 shows as 'a'.
  for (const char32_t none : {U'€', U'☺', U'a', U'\u0080'}) EXPECT_FALSE(unicode_to_cp437(none));
}

}  // namespace
}  // namespace kestrel
