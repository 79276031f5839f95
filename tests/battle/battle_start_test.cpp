#include <gtest/gtest.h>

#include <string>

#include "battle/battle_fixture.h"

namespace kestrel::testing {
namespace {

struct BonusCase {
  float enemy_hp;
  float player_hp;
  float score_bonus;
  float weak_hp;
};

// The score bonus grades the enemy's health against the player's; a
// quotient that rounds to exactly the player's health does not pass.
TEST(BattleStart, WeakMarkAndScoreBonus) {
  const BonusCase cases[] = {
      {12, 100, 25, 2},
      {13, 100, 100, 2},
      {36, 100, 2100, 6},
      {500, 500, 4700, 83},
      {150, 100, 8500, 25},
      {1000, 500, 17000, 166},
      {1001, 500, 19000, 166},
      {35500, 17750, 17000, 5916},
      {35500, 17749, 19000, 5916},
      {5, 500, 25, 0},
      // 820 / 1.64 lies just above 500 in double but not as a single.
      {820, 500, 9000, 136},
      // 7340034 / 1.75 lies just above 4194305, which a single would lose.
      {7340034, 4194305, 13000, 1223339},
  };
  for (const BonusCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.enemy_hp) + " against " + std::to_string(c.player_hp));
    StepRun run(Step::BattleStart, {Step::BattleTurn});
    run.s.state().enemy_hp = c.enemy_hp;
    run.s.state().player_hp = c.player_hp;
    run.s.state().score_bonus = -1;
    run.s.run();
    EXPECT_EQ(run.reached(), Step::BattleTurn);
    EXPECT_EQ(run.s.state().score_bonus, c.score_bonus);
    EXPECT_EQ(run.s.state().enemy_weak_hp, c.weak_hp);
  }
}

TEST(BattleStart, ASpellReChoiceKeepsTheValuesOfTheBattle) {
  StepRun run(Step::BattleStart, {Step::BattleTurn});
  GameState& st = run.s.state();
  st.spell_repick = 1;
  st.enemy_hp = 1000;
  st.player_hp = 10;
  st.enemy_weak_hp = 41;
  st.score_bonus = 250;
  run.s.run();
  EXPECT_EQ(run.reached(), Step::BattleTurn);
  EXPECT_EQ(st.enemy_weak_hp, 41);
  EXPECT_EQ(st.score_bonus, 250);
}

}  // namespace
}  // namespace kestrel::testing
