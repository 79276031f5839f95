// The good taken from the item portal in battle, by its code. Nothing waits
// but soul water: each message stays while the enemy's half of the turn runs.
#include <string_view>

#include "game/battle/battle_messages.h"
#include "game/battle/battle_steps.h"
#include "game/potions_and_cures.h"

namespace kestrel {

namespace {

// Spears, bombs and the wand print it so.
constexpr std::string_view kEmenyAttacked = "emeny attacked!";

void strike(Game& game, float damage) {
  game.st.enemy_hp = stored_difference(game.st.enemy_hp, damage);
  print_line(game, {kEmenyAttacked});
}

}  // namespace

Step battle_item_use(Game& game) {
  GameState& st = game.st;
  const std::string& code = st.item_code;
  if (code == "lw") {
    if (may_strike(game)) {
      st.weapon_damage = stored_sum(st.player_ap, st.item_value);
      strike(game, st.weapon_damage);
    }
  } else if (code == "ew") {
    if (may_strike(game)) strike(game, st.item_value);
  } else if (code == "gw") {
    // The wand strikes every enemy, asleep or not, for 2 magic power.
    if (st.player_mp < 2) {
      print_line(game, {"not enough magic left to use wand!"});
    } else {
      st.player_mp = stored_difference(st.player_mp, 2);
      strike(game, st.player_ap);
    }
  } else if (code == "gk") {
    if (st.enemy_body != "gho") {
      print_line(game, {"no effect!"});
    } else {
      // The ghost is gone at once: its poison or confusion never acts.
      print_line(game, {"ghost vanquished!"});
      game.con.wait_seconds(3);
      st.enemy_hp = 0;
      return Step::BattleVictory;
    }
  } else {
    const std::string_view message = use_potion_or_cure(st);
    if (!message.empty()) print_line(game, {message});
  }
  return Step::EnemyStatusTick;
}

}  // namespace kestrel
