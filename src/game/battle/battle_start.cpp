// The weak mark and the score bonus of a new enemy, then the first turn.
#include "game/battle/battle_steps.h"

namespace kestrel {

namespace {

struct ScoreBonusTest {
  double divisor;
  float bonus;
  // The quotient is rounded to a single before the comparison for every
  // divisor but 0.5, 1.5, 1.75 and 2, so a quotient that is exactly the
  // player's health in decimal (12 / 0.12 against 100) does not pass.
  bool rounded;
};

// Tried in this order; the last test that holds decides.
// clang-format off
constexpr ScoreBonusTest kScoreBonusTable[] = {
    {0.12, 100, true},
    {0.16, 250, true},
    {0.18, 500, true},
    {0.2, 1000, true},
    {0.24, 1500, true},
    {0.3, 2100, true},
    {0.36, 2500, true},
    {0.48, 3000, true},
    {0.5, 3700, false},
    {0.64, 4500, true},
    {0.96, 4700, true},
    {1.28, 5000, true},
    {1.32, 6000, true},
    {1.48, 8500, true},
    {1.5, 9000, false},
    {1.64, 11000, true},
    {1.75, 13000, false},
    {1.8, 15000, true},
    {1.94, 17000, true},
    {2, 19000, false},
};
// clang-format on

}  // namespace

Step battle_start(Game& game) {
  GameState& st = game.st;
  // A spell re-choice in a running battle keeps the values of its start.
  if (st.spell_repick == 1) return Step::BattleTurn;

  st.enemy_weak_hp = floor_value(stored_quotient(st.enemy_hp, 6));

  if (st.enemy_hp <= st.player_hp) st.score_bonus = 25;
  for (const ScoreBonusTest& test : kScoreBonusTable) {
    const double quotient = double{st.enemy_hp} / test.divisor;
    const double compared = test.rounded ? stored(quotient) : quotient;
    if (compared > st.player_hp) st.score_bonus = test.bonus;
  }
  return Step::BattleTurn;
}

}  // namespace kestrel
