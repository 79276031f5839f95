#pragma once

#include <optional>

namespace kestrel {

// The character that a byte of the text screen shows, as the PC's code page
// 437 draws it: the symbols of the control bytes, ASCII, then the accented
// letters, box drawing and Greek of 128 to 255. Byte 0 shows as a blank.
char32_t cp437_to_unicode(unsigned char byte);

// The byte for a typed character at or above 128 (an accented letter, say), or
// nothing when code page 437 has no such character.
std::optional<unsigned char> unicode_to_cp437(char32_t character);

}  // namespace kestrel
