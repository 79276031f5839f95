#pragma once

#include <array>
#include <string_view>

#include "game/game.h"

namespace kestrel {

// A range of whole numbers, both ends included. It is drawn as a roll of
// max + 1, and a value under min is drawn again.
struct Range {
  int min;
  int max;
};

struct EnemySpell {
  std::string_view name;
  std::string_view type_code;
};

// The power range and the magic-power cost of one spell on one layer.
struct SpellTerms {
  Range power;
  int cost;
};

// A kind's values on one layer.
struct LayerRow {
  Range hp;
  Range mp;  // 0 to 0 for a kind without spells: never drawn
  Range ap;
  std::array<SpellTerms, 4> spells;  // by spell number
};

struct EnemyKindEntry {
  std::string_view name;
  std::string_view body;  // "bod" can be hit, "gho" is a ghost
  // 0: no spells; 1: one spell; 2 or 4: several, chosen by a roll of this many.
  int spell_count;
  std::array<EnemySpell, 4> spells;
  std::array<LayerRow, 4> layers;  // layers 1 to 4

  constexpr bool has_no_spell() const { return spell_count == 0; }
  constexpr bool has_several_spells() const { return spell_count > 1; }
};

inline constexpr int kEnemyKinds = 11;
inline constexpr int kEnemyLayers = 4;

// Every enemy of layers 1 to 4, by kind number. The odd values are the game's
// own (the ghost's cheap healing on layer 1, the spirit's weak layer-3 attack,
// the vorn's narrower confusion on layer 4).
// clang-format off
inline constexpr std::array<EnemyKindEntry, kEnemyKinds> kEnemyTable = {{
    {"ghost",
     "gho",
     4,
     {{{"healing", "hea"}, {"attacking", "att"}, {"confusing", "con"}, {"put to sleep", "sle"}}},
     {{
         {{150, 399}, {100, 199}, {75, 99}, {{{{25, 99}, 10}, {{100, 199}, 55}, {{3, 15}, 65}, {{3, 9}, 50}}}},
         {{300, 799}, {125, 249}, {200, 299}, {{{{25, 199}, 30}, {{300, 599}, 75}, {{3, 15}, 65}, {{3, 9}, 50}}}},
         {{600, 1499}, {125, 249}, {400, 599}, {{{{100, 399}, 30}, {{700, 1499}, 75}, {{3, 15}, 65}, {{3, 9}, 50}}}},
         {{1000, 2999}, {225, 349}, {600, 799}, {{{{400, 799}, 50}, {{900, 2499}, 75}, {{5, 21}, 85}, {{5, 21}, 50}}}},
     }}},
    {"vorn",
     "bod",
     2,
     {{{"attacking", "att"}, {"confusing", "con"}}},
     {{
         {{50, 299}, {100, 199}, {150, 299}, {{{{300, 399}, 75}, {{3, 9}, 45}}}},
         {{200, 599}, {125, 249}, {300, 599}, {{{{500, 799}, 75}, {{3, 9}, 45}}}},
         {{400, 999}, {125, 249}, {600, 999}, {{{{1000, 1499}, 75}, {{3, 9}, 45}}}},
         {{1000, 2499}, {225, 349}, {1800, 2499}, {{{{2500, 5999}, 75}, {{5, 17}, 45}}}},
     }}},
    {"psyro",
     "bod",
     2,
     {{{"healing", "hea"}, {"confusing", "con"}}},
     {{
         {{300, 599}, {200, 299}, {100, 199}, {{{{25, 99}, 60}, {{10, 29}, 85}}}},
         {{500, 899}, {200, 299}, {300, 399}, {{{{100, 399}, 60}, {{10, 29}, 85}}}},
         {{1800, 3799}, {200, 399}, {1400, 1599}, {{{{300, 699}, 70}, {{10, 29}, 85}}}},
         {{3300, 5699}, {350, 399}, {2600, 3799}, {{{{400, 899}, 70}, {{15, 49}, 105}}}},
     }}},
    {"orc",
     "bod",
     0,
     {},
     {{
         {{300, 399}, {0, 0}, {100, 399}, {}},
         {{600, 799}, {0, 0}, {600, 799}, {}},
         {{1600, 2499}, {0, 0}, {2800, 3499}, {}},
         {{4500, 6999}, {0, 0}, {5000, 8999}, {}},
     }}},
    {"dragon",
     "bod",
     1,
     {{{"fire", "att"}}},
     {{
         {{150, 399}, {100, 199}, {125, 199}, {{{{200, 299}, 30}}}},
         {{500, 799}, {125, 249}, {300, 499}, {{{{500, 699}, 30}}}},
         {{2000, 3499}, {125, 249}, {1500, 1699}, {{{{1500, 4299}, 30}}}},
         {{3000, 4999}, {125, 249}, {2700, 3899}, {{{{2900, 6199}, 30}}}},
     }}},
    {"spirit",
     "gho",
     1,
     {{{"put to sleep", "sle"}}},
     {{
         {{150, 399}, {200, 399}, {75, 99}, {{{{3, 9}, 50}}}},
         {{300, 799}, {400, 599}, {200, 299}, {{{{3, 9}, 50}}}},
         {{600, 1499}, {400, 599}, {100, 299}, {{{{3, 9}, 50}}}},
         {{1000, 2999}, {500, 699}, {200, 499}, {{{{5, 21}, 70}}}},
     }}},
    {"serpent",
     "bod",
     1,
     {{{"poisoning", "poi"}}},
     {{
         {{100, 299}, {100, 199}, {75, 99}, {{{{25, 74}, 45}}}},
         {{300, 499}, {100, 199}, {200, 299}, {{{{50, 149}, 45}}}},
         {{1500, 2499}, {100, 199}, {1100, 1399}, {{{{100, 199}, 65}}}},
         {{2800, 4199}, {100, 199}, {2500, 3599}, {{{{150, 299}, 65}}}},
     }}},
    {"leech",
     "bod",
     1,
     {{{"absorbing", "abs"}}},
     {{
         {{100, 199}, {200, 299}, {50, 74}, {{{{75, 99}, 30}}}},
         {{200, 399}, {200, 299}, {100, 199}, {{{{100, 149}, 30}}}},
         {{1300, 2899}, {200, 299}, {1100, 1299}, {{{{150, 199}, 50}}}},
         {{3000, 4999}, {200, 299}, {2600, 3799}, {{{{200, 299}, 50}}}},
     }}},
    {"brain",
     "bod",
     2,
     {{{"absorbing", "abs"}, {"poisoning", "poi"}}},
     {{
         {{50, 99}, {100, 199}, {150, 249}, {{{{100, 299}, 45}, {{50, 99}, 65}}}},
         {{200, 399}, {100, 199}, {300, 499}, {{{{200, 399}, 45}, {{100, 199}, 65}}}},
         {{2400, 4799}, {100, 199}, {1100, 1599}, {{{{300, 499}, 45}, {{100, 299}, 65}}}},
         {{4000, 5999}, {100, 199}, {1800, 2499}, {{{{400, 699}, 45}, {{200, 399}, 65}}}},
     }}},
    {"skeleton",
     "gho",
     0,
     {},
     {{
         {{200, 499}, {0, 0}, {200, 299}, {}},
         {{500, 799}, {0, 0}, {300, 399}, {}},
         {{800, 1199}, {0, 0}, {800, 999}, {}},
         {{1000, 2599}, {0, 0}, {1000, 1799}, {}},
     }}},
    {"slime",
     "bod",
     1,
     {{{"healing", "hea"}}},
     {{
         {{100, 299}, {100, 199}, {75, 99}, {{{{100, 199}, 45}}}},
         {{300, 499}, {100, 199}, {200, 299}, {{{{250, 349}, 45}}}},
         {{1500, 1799}, {100, 199}, {300, 399}, {{{{350, 399}, 65}}}},
         {{1800, 3199}, {100, 199}, {500, 599}, {{{{400, 549}, 65}}}},
     }}},
}};
// clang-format on

// Draws `value` as a roll of range.max + 1 and tells whether it reached the
// minimum. The value is stored either way.
bool draw_in_range(Game& game, float& value, Range range);

}  // namespace kestrel
