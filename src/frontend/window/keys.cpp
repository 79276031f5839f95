#include "frontend/window/keys.h"

#include <GL/freeglut.h>

#include "console/key_queue.h"
#include "frontend/cp437.h"

namespace kestrel {

namespace {

struct ScanCode {
  int glut_key;
  unsigned char scan_code;
};

// The PC's scan codes, which the console gives as extended keys.
constexpr ScanCode kScanCodes[] = {
    {GLUT_KEY_F1, 0x3B},     {GLUT_KEY_F2, 0x3C},        {GLUT_KEY_F3, 0x3D},
    {GLUT_KEY_F4, 0x3E},     {GLUT_KEY_F5, 0x3F},        {GLUT_KEY_F6, 0x40},
    {GLUT_KEY_F7, 0x41},     {GLUT_KEY_F8, 0x42},        {GLUT_KEY_F9, 0x43},
    {GLUT_KEY_F10, 0x44},    {GLUT_KEY_F11, 0x85},       {GLUT_KEY_F12, 0x86},
    {GLUT_KEY_HOME, 0x47},   {GLUT_KEY_UP, 0x48},        {GLUT_KEY_PAGE_UP, 0x49},
    {GLUT_KEY_LEFT, 0x4B},   {GLUT_KEY_RIGHT, 0x4D},     {GLUT_KEY_END, 0x4F},
    {GLUT_KEY_DOWN, 0x50},   {GLUT_KEY_PAGE_DOWN, 0x51}, {GLUT_KEY_INSERT, 0x52},
    {GLUT_KEY_DELETE, 0x53},
};

constexpr unsigned char kDeleteScanCode = 0x53;
constexpr unsigned char kDeleteCharacter = 127;
constexpr unsigned char kCtrlC = 3;

}  // namespace

KeyAction window_key(unsigned char character, int modifiers) {
  // freeglut never reports the Pause/Break key, so Ctrl+C stands in for
  // Ctrl+Break, as it does in a terminal.
  if (character == kCtrlC && (modifiers & GLUT_ACTIVE_CTRL)) return {{}, true};
  // freeglut gives the Delete key as a character.
  if (character == kDeleteCharacter) return {extended_key(kDeleteScanCode)};
  // freeglut gives a layout's letters above ASCII in Latin-1, whose codes are
  // their Unicode ones; those that the PC's code page has become its bytes.
  if (character >= 128) {
    const std::optional<unsigned char> byte = unicode_to_cp437(character);
    if (!byte) return {};
    return {std::string(1, static_cast<char>(*byte))};
  }
  return {std::string(1, static_cast<char>(character))};
}

KeyAction window_special_key(int key, int modifiers) {
  if (key == GLUT_KEY_F4 && (modifiers & GLUT_ACTIVE_ALT)) return {{}, true};
  for (const ScanCode& code : kScanCodes) {
    if (code.glut_key == key) return {extended_key(code.scan_code)};
  }
  return {};
}

}  // namespace kestrel
