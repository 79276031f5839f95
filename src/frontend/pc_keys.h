#pragma once

#include <string>

#include "console/key_queue.h"

namespace kestrel {

// The PC keyboard's scan codes of the keys that type no character, which the
// console gives as extended keys. Each front end's key table maps its own keys
// to these names.
enum class PcKey : unsigned char {
  ShiftTab = 0x0F,
  F1 = 0x3B,
  F2 = 0x3C,
  F3 = 0x3D,
  F4 = 0x3E,
  F5 = 0x3F,
  F6 = 0x40,
  F7 = 0x41,
  F8 = 0x42,
  F9 = 0x43,
  F10 = 0x44,
  Home = 0x47,
  Up = 0x48,
  PageUp = 0x49,
  Left = 0x4B,
  KeypadCentre = 0x4C,  // the keypad's 5 with Num Lock off
  Right = 0x4D,
  End = 0x4F,
  Down = 0x50,
  PageDown = 0x51,
  Insert = 0x52,
  Delete = 0x53,
  ShiftF1 = 0x54,
  ShiftF2 = 0x55,
  ShiftF3 = 0x56,
  ShiftF4 = 0x57,
  ShiftF5 = 0x58,
  ShiftF6 = 0x59,
  ShiftF7 = 0x5A,
  ShiftF8 = 0x5B,
  ShiftF9 = 0x5C,
  ShiftF10 = 0x5D,
  F11 = 0x85,
  F12 = 0x86,
  ShiftF11 = 0x87,
  ShiftF12 = 0x88,
};

// The two characters the console gives for the key.
inline std::string extended_key(PcKey key) {
  return extended_key(static_cast<unsigned char>(key));
}

}  // namespace kestrel
