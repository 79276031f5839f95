// The enemy's half of the turn: asleep, a cast one time in six when it can
// pay for it, or else a plain attack.
#include <string_view>

#include "game/battle/battle_steps.h"
#include "game/battle/enemy_table.h"

namespace kestrel {

namespace {

// The spells that put a status on the player, with their lines.
struct StatusSpell {
  std::string_view code;
  std::string_view line;
};
constexpr StatusSpell kStatusSpells[] = {
    {"poi", "you have been poisoned!"},
    {"sle", "you have been put to sleep!"},
    {"con", "you have been confused!"},
};

void cast_effect(Game& game) {
  GameState& st = game.st;
  const std::string& code = st.enemy_spell_type_code;
  if (code == "hea") {
    // No upper limit: the enemy may end with more health than it began with.
    st.enemy_hp = stored_sum(st.enemy_hp, st.enemy_spell_power);
    print_line(game, {"enemy is healed"});
    return;
  }
  if (code == "att") {
    st.player_hp = stored_difference(st.player_hp, st.enemy_spell_power);
    print_line(game, {"player attacked"});
    return;
  }
  for (const StatusSpell& spell : kStatusSpells) {
    if (code != spell.code) continue;
    st.player_status = spell.code;
    st.player_status_turns = st.enemy_spell_power;
    print_line(game, {spell.line});
    return;
  }
  if (code == "abs") {
    st.enemy_absorb_amount =
        st.enemy_spell_power > st.player_hp ? st.player_hp : st.enemy_spell_power;
    st.player_hp = stored_difference(st.player_hp, st.enemy_absorb_amount);
    st.enemy_hp = stored_sum(st.enemy_hp, st.enemy_absorb_amount);
    print_line(game, {"your health has been absorbed!"});
  }
}

// After a cast a ghost, vorn, psyro or brain of layers 1 to 4 chooses its
// spell again; satan keeps the kind of the enemy before him, but his layer
// sends him straight on.
Step after_cast(Game& game) {
  const GameState& st = game.st;
  for (int kind = 0; kind < kEnemyKinds; ++kind) {
    if (st.enemy_kind != static_cast<float>(kind)) continue;
    if (!kEnemyTable[kind].has_several_spells()) continue;
    for (int layer = 1; layer <= kEnemyLayers; ++layer) {
      if (st.layer == static_cast<float>(layer)) return Step::SpellChoice;
    }
  }
  return Step::BattleTurn;
}

}  // namespace

Step enemy_turn(Game& game) {
  GameState& st = game.st;
  if (st.enemy_status == "sle") {
    print_line(game, {"enemy is asleep, he can't fight"});
    // Only a count that reaches exactly 0 wakes the enemy.
    st.enemy_status_turns = stored_difference(st.enemy_status_turns, 1);
    if (st.enemy_status_turns == 0) st.enemy_status = "";
    game.con.wait_seconds(3);
    return Step::BattleTurn;
  }
  if (st.enemy_mp <= 0) return Step::EnemyAttack;
  if (st.enemy_mp < st.enemy_spell_cost) return Step::EnemyAttack;
  st.enemy_cast_roll = roll(game, 6);
  if (st.enemy_cast_roll != 5) return Step::EnemyAttack;

  st.enemy_mp = stored_difference(st.enemy_mp, st.enemy_spell_cost);
  print_line(game, {"enemy casts ", st.enemy_spell_name, " spell"});
  cast_effect(game);
  game.con.wait_seconds(5);
  st.spell_repick = 1;
  return after_cast(game);
}

}  // namespace kestrel
