#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/battle_fixture.h"
#include "game/battle/battle_steps.h"
#include "game/battle/enemy_table.h"

namespace kestrel::testing {
namespace {

using Peek = Session::RollPeek;

bool inside(float value, Range range) {
  return value == std::floor(value) && value >= static_cast<float>(range.min) &&
         value <= static_cast<float>(range.max);
}

TEST(EnemySetUp, Layer5IsAlwaysSatan) {
  StepRun run(Step::BattleSetUp, {Step::BattleStart});
  GameState& st = run.s.state();
  st.layer = 5;
  st.enemy_kind = 7;
  st.enemy_spell_roll = 1;
  st.spell_repick = 1;
  st.enemy_status = "sle";
  st.enemy_status_turns = 4;
  run.s.run();
  EXPECT_EQ(st.enemy_name, "satan");
  EXPECT_EQ(st.enemy_body, "bod");
  EXPECT_EQ(st.enemy_hp, 35500);
  EXPECT_EQ(st.enemy_mp, 1200);
  EXPECT_EQ(st.enemy_ap, 2000);
  EXPECT_EQ(st.enemy_spell_name, "hell");
  EXPECT_EQ(st.enemy_spell_type_code, "poi");
  EXPECT_EQ(st.enemy_spell_power, 800);
  EXPECT_EQ(st.enemy_spell_cost, 100);
  // No kind number of his own, and the set-up leaves the status alone.
  EXPECT_EQ(st.enemy_kind, 7);
  EXPECT_EQ(st.enemy_spell_roll, 1);
  EXPECT_EQ(st.spell_repick, 0);
  EXPECT_EQ(st.enemy_status, "sle");
  EXPECT_EQ(st.enemy_status_turns, 4);
}

// The shop's released ghost is a new enemy, whatever the battle before left.
TEST(EnemySetUp, TheReleasedGhostIsANewEnemy) {
  StepRun run(Step::ReleasedGhost, {Step::BattleTurn});
  GameState& st = run.s.state();
  new_player(st);
  st.enemy_kind = 0;
  st.layer = 4;
  st.spell_repick = 1;
  st.enemy_weak_hp = 3;
  st.score_bonus = 3;
  run.s.run();
  EXPECT_EQ(run.reached(), Step::BattleTurn);
  EXPECT_EQ(st.spell_repick, 0);
  EXPECT_EQ(st.enemy_name, "ghost");
  EXPECT_TRUE(inside(st.enemy_hp, {1000, 2999}));
  EXPECT_EQ(st.enemy_weak_hp, std::floor(st.enemy_hp / 6));
  EXPECT_EQ(st.score_bonus, 19000);  // at least twice the player's 500 health
}

// Many set-ups of every kind on every layer, each from its own clock.
TEST(EnemySetUp, EveryDrawnEnemyLiesInsideItsRanges) {
  Session* session = nullptr;
  int outside = 0;
  Session s([&](Game& g) {
    GameState& st = g.st;
    for (int kind = 0; kind < kEnemyKinds; ++kind) {
      const EnemyKindEntry& entry = kEnemyTable[kind];
      for (int layer = 1; layer <= 4; ++layer) {
        const LayerRow& row = entry.layers[layer - 1];
        for (int i = 0; i < 60; ++i) {
          session->set_clock(20000 + i * 41.3 + kind * 3.1 + layer * 0.7);
          st.enemy_kind = static_cast<float>(kind);
          st.layer = static_cast<float>(layer);
          st.enemy_mp = 77;
          st.enemy_spell_name = "before";
          st.enemy_spell_type_code = "xyz";
          st.enemy_spell_power = 7;
          st.enemy_spell_cost = 9;
          Step next = released_ghost(g);
          if (next == Step::SpellChoice) next = spell_choice(g);
          EXPECT_EQ(next, Step::BattleStart);

          bool ok = st.enemy_name == entry.name && st.enemy_body == entry.body &&
                    inside(st.enemy_hp, row.hp) && inside(st.enemy_ap, row.ap);
          if (entry.has_no_spell()) {
            // No magic power, and the spell of the enemy before.
            ok = ok && st.enemy_mp == 0 && st.enemy_spell_name == "before" &&
                 st.enemy_spell_type_code == "xyz" && st.enemy_spell_power == 7 &&
                 st.enemy_spell_cost == 9;
          } else {
            const int number = entry.spell_count == 1 ? 0 : static_cast<int>(st.enemy_spell_roll);
            ok = ok && inside(st.enemy_mp, row.mp) && number >= 0 && number < entry.spell_count &&
                 st.enemy_spell_name == entry.spells[number].name &&
                 st.enemy_spell_type_code == entry.spells[number].type_code &&
                 inside(st.enemy_spell_power, row.spells[number].power) &&
                 st.enemy_spell_cost == static_cast<float>(row.spells[number].cost);
          }
          if (!ok) {
            ++outside;
            ADD_FAILURE() << entry.name << " of layer " << layer << ": hp " << st.enemy_hp << " mp "
                          << st.enemy_mp << " ap " << st.enemy_ap << " spell "
                          << st.enemy_spell_name << " " << st.enemy_spell_power;
          }
        }
      }
    }
  });
  session = &s;
  s.run();
  EXPECT_TRUE(s.stopped());
  EXPECT_EQ(outside, 0);
}

// A rejected power draws the choice again, so the narrow "attacking" range
// of the layer-1 vorn makes "confusing" the likelier spell.
TEST(EnemySetUp, Layer1VornMostlyConfuses) {
  Session* session = nullptr;
  int confusing = 0;
  constexpr int kDraws = 2000;
  Session s([&](Game& g) {
    for (int i = 0; i < kDraws; ++i) {
      session->set_clock(1000 + i * 37.1);
      g.st.enemy_kind = 1;
      g.st.layer = 1;
      spell_choice(g);
      if (g.st.enemy_spell_name == "confusing") ++confusing;
    }
  });
  session = &s;
  s.run();
  EXPECT_NEAR(confusing * 100.0 / kDraws, 74, 4) << confusing;
}

// Takes the next roll of a range as the set-up draws it.
bool take(Peek& peek, Range range, int& value) {
  value = peek.next(range.max + 1);
  return value >= range.min;
}

enum class Stage { Hp, Mp, Ap, Power };

struct RedrawCase {
  int kind;
  int layer;
  Stage rejected;  // the first try fails here, everything before it passes
};

// A value under its minimum draws health, magic power, attack power and a
// one-spell kind's power again, all from the start.
TEST(EnemySetUp, ARejectedValueDrawsEverythingAgain) {
  const RedrawCase cases[] = {
      {4, 1, Stage::Ap},      // dragon
      {4, 1, Stage::Power},   // dragon
      {10, 3, Stage::Power},  // slime
      {3, 2, Stage::Ap},      // orc
      {7, 3, Stage::Mp},      // leech
  };
  for (const RedrawCase& c : cases) {
    const EnemyKindEntry& entry = kEnemyTable[c.kind];
    // Rolls of the first try; the second comes in the next timer tick.
    const int first_try = static_cast<int>(c.rejected) + (entry.has_no_spell() ? 0 : 1);
    const LayerRow& row = entry.layers[c.layer - 1];
    SCOPED_TRACE(std::string(entry.name) + " of layer " + std::to_string(c.layer));
    int first_hp = 0, hp = 0, mp = 0, ap = 0, power = 0;
    StepRun run(Step::ReleasedGhost, {Step::BattleStart});
    run.s.state().enemy_kind = static_cast<float>(c.kind);
    run.s.state().layer = static_cast<float>(c.layer);
    run.s.next_rolls_where(
        [&](Peek& p) {
          const bool spells = !entry.has_no_spell();
          // The first try, up to its rejected value.
          if (take(p, row.hp, first_hp) != (c.rejected != Stage::Hp)) return false;
          if (c.rejected == Stage::Hp) return false;
          if (spells && take(p, row.mp, mp) != (c.rejected != Stage::Mp)) return false;
          if (c.rejected == Stage::Mp) goto second;
          if (take(p, row.ap, ap) != (c.rejected != Stage::Ap)) return false;
          if (c.rejected == Stage::Ap) goto second;
          if (take(p, row.spells[0].power, power)) return false;
        second:
          // The second try passes everything and differs in its health.
          return take(p, row.hp, hp) && hp != first_hp && (!spells || take(p, row.mp, mp)) &&
                 take(p, row.ap, ap) && (!spells || take(p, row.spells[0].power, power));
        },
        first_try);
    run.s.run();
    const GameState& st = run.s.state();
    EXPECT_EQ(run.reached(), Step::BattleStart);
    EXPECT_EQ(st.enemy_hp, hp);
    EXPECT_EQ(st.enemy_ap, ap);
    if (!entry.has_no_spell()) {
      EXPECT_EQ(st.enemy_mp, mp);
      EXPECT_EQ(st.enemy_spell_power, power);
      EXPECT_EQ(st.enemy_spell_name, entry.spells[0].name);
    }
  }
}

// A several-spell kind's rejected power draws only the choice and the power
// again; the choice may come out another spell.
TEST(EnemySetUp, ARejectedSpellPowerDrawsOnlyTheChoiceAgain) {
  const LayerRow& row = kEnemyTable[0].layers[0];  // ghost, layer 1
  int hp = 0, mp = 0, ap = 0, first_choice = 0, choice = 0, power = 0;
  StepRun run(Step::ReleasedGhost, {Step::BattleStart});
  run.s.state().enemy_kind = 0;
  run.s.state().layer = 1;
  run.s.next_rolls_where(
      [&](Peek& p) {
        if (!take(p, row.hp, hp) || !take(p, row.mp, mp) || !take(p, row.ap, ap)) return false;
        first_choice = p.next(4);
        if (take(p, row.spells[first_choice].power, power)) return false;
        choice = p.next(4);
        return choice != first_choice && take(p, row.spells[choice].power, power);
      },
      5);
  run.s.run();
  const GameState& st = run.s.state();
  EXPECT_EQ(st.enemy_hp, hp);
  EXPECT_EQ(st.enemy_mp, mp);
  EXPECT_EQ(st.enemy_ap, ap);
  EXPECT_EQ(st.enemy_spell_roll, choice);
  EXPECT_EQ(st.enemy_spell_name, kEnemyTable[0].spells[choice].name);
  EXPECT_EQ(st.enemy_spell_type_code, kEnemyTable[0].spells[choice].type_code);
  EXPECT_EQ(st.enemy_spell_power, power);
  EXPECT_EQ(st.enemy_spell_cost, row.spells[choice].cost);
}

}  // namespace
}  // namespace kestrel::testing
