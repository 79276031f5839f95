/*
 * Runs the enemy's turn for a layer-1 dragon with 250 health, 150 magic power, 300 attack power
 * and a fire spell costing 30, until the player's next turn or a spell choice. A queued roll out
 * of 6 decides whether it casts. The tests cover sleep, the condition for casting, each spell
 * type, the return to the spell choice, and the plain attack with armour wear. Each checks the
 * screen, the length of the pause and the state.
 */
#include <gtest/gtest.h>

#include <string>

#include "battle/battle_fixture.h"

namespace kestrel::testing {
namespace {

// The enemy's turn, run until the next turn of the player or a spell choice.
struct EnemyTurnRun : StepRun {
  EnemyTurnRun() : StepRun(Step::EnemyTurn, {Step::BattleTurn, Step::SpellChoice}) {
    GameState& st = s.state();
    new_player(st);
    meet(st, {"dragon", "bod", 250, 150, 300});
    st.enemy_kind = 4;
    st.layer = 1;
    st.enemy_spell_name = "fire";
    st.enemy_spell_type_code = "att";
    st.enemy_spell_power = 120;
    st.enemy_spell_cost = 30;
  }
};

struct SleepCase {
  float turns;
  const char* status_after;
  float turns_after;
};

TEST(EnemyTurn, ASleepingEnemyLosesItsTurn) {
  // Sleep counts down by one and ends only when it reaches exactly 0, so 0 becomes -1 and 1.5
  // becomes 0.5, both still asleep. Even with a roll of 5 queued, the sleeping enemy neither casts
  // nor attacks, and its pause is 3 long.
  const SleepCase cases[] = {{3, "sle", 2}, {1, "", 0}, {0, "sle", -1}, {1.5f, "sle", 0.5f}};
  for (const SleepCase& c : cases) {
    SCOPED_TRACE(c.turns);
    EnemyTurnRun run;
    run.s.state().enemy_status = "sle";
    run.s.state().enemy_status_turns = c.turns;
    run.s.next_rolls({{6, 5}}).let_pause_run_out().run();
    EXPECT_EQ(run.s.text(), "enemy is asleep, he can't fight\n");
    EXPECT_EQ(run.s.waited(), 3);
    EXPECT_EQ(run.s.state().enemy_status, c.status_after);
    EXPECT_EQ(run.s.state().enemy_status_turns, c.turns_after);
    EXPECT_EQ(run.s.state().player_hp, 500);
    EXPECT_EQ(run.reached(), Step::BattleTurn);
  }
}

struct CastCase {
  float mp;
  float cost;
  int roll;
  bool casts;
};

// One time in six, and only when the enemy can pay.
TEST(EnemyTurn, CastsOnARollOf5WhenItCanPay) {
  // Zero magic power never casts, even when the cost is zero. 29 against a cost of 30 can't pay,
  // while exactly 30 casts and empties the pool. The fire spell takes 120 from 500 health; the
  // plain attack takes the dragon's 300.
  const CastCase cases[] = {
      {0, 0, 5, false},    {29, 30, 5, false},  {30, 30, 5, true},
      {150, 30, 4, false}, {150, 30, 0, false},
  };
  for (const CastCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mp) + " mp, roll " + std::to_string(c.roll));
    EnemyTurnRun run;
    run.s.state().enemy_mp = c.mp;
    run.s.state().enemy_spell_cost = c.cost;
    run.s.next_rolls({{6, c.roll}}).let_pause_run_out().run();
    if (c.casts) {
      EXPECT_EQ(run.s.text(), "enemy casts fire spell\nplayer attacked\n");
      EXPECT_EQ(run.s.state().enemy_mp, 0);
      EXPECT_EQ(run.s.state().player_hp, 380);
      EXPECT_EQ(run.s.state().spell_repick, 1);
    } else {
      EXPECT_EQ(run.s.text(), "enemy attacks\n");
      EXPECT_EQ(run.s.state().enemy_mp, c.mp);
      EXPECT_EQ(run.s.state().player_hp, 200);
      EXPECT_EQ(run.s.state().spell_repick, 0);
    }
    EXPECT_EQ(run.s.waited(), 5);
    EXPECT_EQ(run.reached(), Step::BattleTurn);
  }
}

struct SpellCase {
  const char* code;
  float power;
  const char* line;  // after "enemy casts beam spell"
  float player_hp;
  const char* player_status;
  float player_turns;
  float enemy_hp;
};

TEST(EnemyTurn, EachSpellType) {
  // Every cast pays 30 of the 150 magic power, even the unknown code xyz, which prints nothing
  // else and changes nothing else. Poison, sleep and confusion replace the player's confusion,
  // with the spell's power as the turn count. Healing adds the power to the enemy's health.
  // Absorbing moves health from player to enemy but takes no more than the player's 500, so a
  // power of 600 leaves the player at 0 and raises the enemy to 750.
  const SpellCase cases[] = {
      {"hea", 400, "enemy is healed\n", 500, "con", 4, 650},
      {"att", 120, "player attacked\n", 380, "con", 4, 250},
      {"poi", 30, "you have been poisoned!\n", 500, "poi", 30, 250},
      {"sle", 5, "you have been put to sleep!\n", 500, "sle", 5, 250},
      {"con", 7, "you have been confused!\n", 500, "con", 7, 250},
      {"abs", 100, "your health has been absorbed!\n", 400, "con", 4, 350},
      // It takes no more than the player has.
      {"abs", 600, "your health has been absorbed!\n", 0, "con", 4, 750},
      {"xyz", 100, "", 500, "con", 4, 250},
  };
  for (const SpellCase& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.power));
    EnemyTurnRun run;
    GameState& st = run.s.state();
    st.player_status = "con";
    st.player_status_turns = 4;
    st.enemy_spell_name = "beam";
    st.enemy_spell_type_code = c.code;
    st.enemy_spell_power = c.power;
    run.s.next_rolls({{6, 5}}).let_pause_run_out().run();
    EXPECT_EQ(run.s.text(), std::string("enemy casts beam spell\n") + c.line);
    EXPECT_EQ(st.player_hp, c.player_hp);
    EXPECT_EQ(st.player_status, c.player_status);
    EXPECT_EQ(st.player_status_turns, c.player_turns);
    EXPECT_EQ(st.enemy_hp, c.enemy_hp);
    EXPECT_EQ(st.enemy_mp, 120);
  }
}

struct RepickCase {
  float kind;
  float layer;
  Step next;
};

// Ghost, vorn, psyro and brain choose their spell again after a cast, but
// not on layer 5, where satan keeps the kind of the enemy before him.
TEST(EnemyTurn, SeveralSpellKindsChooseAgainAfterACast) {
  // After a cast, kinds 0, 1, 2 and 8 return to the spell choice, while kinds 4 and 3, and kind 0
  // on layer 5, go on to the player's turn. spell_repick is set to 1 in every case.
  const RepickCase cases[] = {
      {0, 4, Step::SpellChoice}, {1, 1, Step::SpellChoice}, {2, 3, Step::SpellChoice},
      {8, 2, Step::SpellChoice}, {4, 1, Step::BattleTurn},  {3, 2, Step::BattleTurn},
      {0, 5, Step::BattleTurn},
  };
  for (const RepickCase& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " layer " + std::to_string(c.layer));
    EnemyTurnRun run;
    run.s.state().enemy_kind = c.kind;
    run.s.state().layer = c.layer;
    run.s.next_rolls({{6, 5}}).let_pause_run_out().run();
    EXPECT_EQ(run.s.state().spell_repick, 1);
    EXPECT_EQ(run.reached(), c.next);
  }
}

struct AttackCase {
  float ap;
  float dp;
  const char* armour;
  float wear;
  float hp;
  const char* screen;
  float hp_after;
  float max_hp_after;
  float wear_after;
};

TEST(EnemyAttack, DamageAndArmourWear) {
  const char* tossed = "enemy attacks\nYour armor has worn out! armor was tossed!\n";
  // Damage is attack power minus defence, or 0 when the defence is larger. Wear rises only while
  // an armour is named. At wear 1399 the next attack tosses the armour, takes its 200 bonus off
  // the 700 maximum, lowers health above the new maximum of 500, and then deals 300: 700 becomes
  // 200 and 450 becomes 150.
  const AttackCase cases[] = {
      {300, 100, "", 0, 700, "enemy attacks\n", 500, 700, 0},
      {50, 100, "", 0, 700, "enemy attacks\n", 700, 700, 0},
      {300, 0, "ARMOR", 1398, 700, "enemy attacks\n", 400, 700, 1399},
      // The 1400th attack tosses the armour before its damage.
      {300, 0, "ARMOR", 1399, 700, tossed, 200, 500, 0},
      {300, 0, "ARMOR", 1399, 450, tossed, 150, 500, 0},
  };
  for (const AttackCase& c : cases) {
    SCOPED_TRACE(std::string(c.armour) + " " + std::to_string(c.wear));
    EnemyTurnRun run;
    GameState& st = run.s.state();
    st.enemy_mp = 0;
    st.enemy_ap = c.ap;
    st.player_dp = c.dp;
    st.player_max_hp = 700;
    st.player_hp = c.hp;
    st.armor_name = c.armour;
    st.armor_bonus = *c.armour ? 200 : 0;
    st.armor_wear = c.wear;
    run.s.let_pause_run_out().run();
    EXPECT_EQ(run.s.text(), c.screen);
    EXPECT_EQ(st.player_hp, c.hp_after);
    EXPECT_EQ(st.player_max_hp, c.max_hp_after);
    EXPECT_EQ(st.armor_wear, c.wear_after);
    EXPECT_EQ(st.enemy_attack_damage, c.ap > c.dp ? c.ap - c.dp : 0);
    // The pointers are compared, so only the cases built from tossed check that the armour is
    // cleared.
    if (c.screen == tossed) {
      EXPECT_EQ(st.armor_name, "");
      EXPECT_EQ(st.armor_bonus, 0);
    }
    EXPECT_EQ(run.s.waited(), 5);
    EXPECT_EQ(run.reached(), Step::BattleTurn);
  }
}

}  // namespace
}  // namespace kestrel::testing
