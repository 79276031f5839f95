// Gives each key symbol named on the command line (eacute, ...) a key of its
// own on the display in DISPLAY, a key the keyboard has no symbol on, unless
// some key already makes it. Exit code 0 once every one has a key.
//
// xdotool types a character that no key makes by binding it to a spare key
// for the moment of the key press and unbinding it right after; a program
// that reads the key map only once it gets to the press may find the binding
// already gone and the character lost. A key bound for good before the
// program starts leaves nothing to race.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <vector>

namespace {

bool has_key(const std::vector<KeySym>& map, KeySym symbol) {
  for (const KeySym mapped : map) {
    if (mapped == symbol) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "map_keysyms: cannot open the display\n");
    return 1;
  }
  int first = 0, last = 0;
  XDisplayKeycodes(display, &first, &last);
  const int keys = last - first + 1;
  int per_key = 0;
  KeySym* got = XGetKeyboardMapping(display, static_cast<KeyCode>(first), keys, &per_key);
  std::vector<KeySym> map(got, got + keys * per_key);
  XFree(got);

  // Only a key the keyboard extension has a name for reaches programs that
  // read their keys through it, as freeglut does.
  XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd);
  if (keyboard != nullptr) XkbGetNames(display, XkbKeyNamesMask, keyboard);
  const auto named = [&](int keycode) {
    return keyboard == nullptr || keyboard->names == nullptr || keyboard->names->keys == nullptr ||
           keyboard->names->keys[keycode].name[0] != '\0';
  };

  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const KeySym symbol = XStringToKeysym(argv[i]);
    if (symbol == NoSymbol) {
      std::fprintf(stderr, "map_keysyms: no key symbol is named %s\n", argv[i]);
      status = 1;
      continue;
    }
    if (has_key(map, symbol)) continue;
    int spare = -1;
    for (int key = 0; key < keys && spare < 0; ++key) {
      bool empty = named(first + key);
      for (int level = 0; level < per_key; ++level) {
        if (map[static_cast<std::size_t>(key * per_key + level)] != NoSymbol) empty = false;
      }
      if (empty) spare = key;
    }
    if (spare < 0) {
      std::fprintf(stderr, "map_keysyms: no spare key for %s\n", argv[i]);
      status = 1;
      continue;
    }
    // The lower and upper case of a letter, as on any letter key.
    KeySym lower = symbol, upper = symbol;
    XConvertCase(symbol, &lower, &upper);
    const auto at = map.begin() + spare * per_key;
    at[0] = lower;
    if (per_key > 1) at[1] = upper;
    XChangeKeyboardMapping(display, first + spare, per_key, &*at, 1);
  }
  if (keyboard != nullptr) XkbFreeKeyboard(keyboard, 0, True);
  XSync(display, False);
  XCloseDisplay(display);
  return status;
}
