#include "frontend/window/keys.h"

#include <GL/freeglut.h>

#include "frontend/cp437.h"
#include "frontend/pc_keys.h"

namespace kestrel {

namespace {

struct SpecialKey {
  int glut_key;
  PcKey pc_key;
};

// freeglut's special keys, which the PC gives as extended keys.
constexpr SpecialKey kSpecialKeys[] = {
    {GLUT_KEY_F1, PcKey::F1},          {GLUT_KEY_F2, PcKey::F2},
    {GLUT_KEY_F3, PcKey::F3},          {GLUT_KEY_F4, PcKey::F4},
    {GLUT_KEY_F5, PcKey::F5},          {GLUT_KEY_F6, PcKey::F6},
    {GLUT_KEY_F7, PcKey::F7},          {GLUT_KEY_F8, PcKey::F8},
    {GLUT_KEY_F9, PcKey::F9},          {GLUT_KEY_F10, PcKey::F10},
    {GLUT_KEY_F11, PcKey::F11},        {GLUT_KEY_F12, PcKey::F12},
    {GLUT_KEY_HOME, PcKey::Home},      {GLUT_KEY_UP, PcKey::Up},
    {GLUT_KEY_PAGE_UP, PcKey::PageUp}, {GLUT_KEY_LEFT, PcKey::Left},
    {GLUT_KEY_RIGHT, PcKey::Right},    {GLUT_KEY_END, PcKey::End},
    {GLUT_KEY_DOWN, PcKey::Down},      {GLUT_KEY_PAGE_DOWN, PcKey::PageDown},
    {GLUT_KEY_INSERT, PcKey::Insert},  {GLUT_KEY_DELETE, PcKey::Delete},
};

constexpr unsigned char kDeleteCharacter = 127;
constexpr unsigned char kCtrlC = 3;

}  // namespace

KeyAction window_key(unsigned char character, int modifiers) {
  // freeglut never reports the Pause/Break key, so Ctrl+C stands in for
  // Ctrl+Break, as it does in a terminal.
  if (character == kCtrlC && (modifiers & GLUT_ACTIVE_CTRL)) return {{}, true};
  // freeglut gives the Delete key as a character.
  if (character == kDeleteCharacter) return {extended_key(PcKey::Delete)};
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
  for (const SpecialKey& special : kSpecialKeys) {
    if (special.glut_key == key) return {extended_key(special.pc_key)};
  }
  return {};
}

}  // namespace kestrel
