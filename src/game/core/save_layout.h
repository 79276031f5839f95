#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "game/state.h"

namespace kestrel {

// A save player name followed by these names the two halves of his save.
inline constexpr std::string_view kSaveSuffixA = " zqt save a.dat";  // text half, one line per text
inline constexpr std::string_view kSaveSuffixB = " zqt save b.dat";  // binary half, singles

// The text half is file 1 and the binary half file 2 whenever a pair is open.
inline constexpr int kTextFile = 1;
inline constexpr int kBinaryFile = 2;

// Byte positions (counted from 1) of the singles in the binary half. Positions
// 1 to 3, 244 to 247 and 260 to 267 are never written.
namespace save_at {
inline constexpr std::int64_t kPlayerLevel = 4;
inline constexpr std::int64_t kPlayerMaxHp = 8;
inline constexpr std::int64_t kPlayerHp = 12;
inline constexpr std::int64_t kPlayerMaxMp = 16;
inline constexpr std::int64_t kPlayerMp = 20;
inline constexpr std::int64_t kPlayerDp = 24;
inline constexpr std::int64_t kArmorBonus = 28;
// Spell slot n (from 0): its power, then its cost 4 bytes on.
inline constexpr std::int64_t spell_power(int n) {
  return 32 + 8 * n;
}
inline constexpr std::int64_t spell_cost(int n) {
  return 36 + 8 * n;
}
// Portal slot i in letter order.
inline constexpr std::int64_t slot_value(int i) {
  return 56 + 4 * i;
}
inline constexpr std::int64_t kBlessings = 152;
inline constexpr std::int64_t kPlayerAp = 156;
inline constexpr std::int64_t kShopDemolished = 160;
inline constexpr std::int64_t kShopRebuildCount = 164;
inline constexpr std::int64_t kPlayerStatusTurns = 168;
// The wear counts run from 172 for slots q to k, then skip to 248 for l and z
// and to 268 for x to b, around the gold and the unused gaps.
inline constexpr std::array<std::int64_t, kPortalSlots> kSlotWear = {
    172, 176, 180, 184, 188, 192, 196, 200, 204, 208, 212, 216,
    220, 224, 228, 232, 236, 240, 248, 252, 268, 272, 276, 280};
inline constexpr std::int64_t kGold = 256;
inline constexpr std::int64_t kArmorWear = 284;
}  // namespace save_at

}  // namespace kestrel
