// The enemy's plain attack, which also wears the player's armour.
#include "game/battle/battle_steps.h"

namespace kestrel {

namespace {

constexpr float kArmourLife = 1400;  // plain attacks an armour takes

void wear_armour(Game& game) {
  GameState& st = game.st;
  if (st.armor_name.empty()) return;
  st.armor_wear = stored_sum(st.armor_wear, 1);
  if (st.armor_wear != kArmourLife) return;
  st.player_max_hp = stored_difference(st.player_max_hp, st.armor_bonus);
  if (st.player_hp > st.player_max_hp) st.player_hp = st.player_max_hp;
  st.armor_name = "";
  st.armor_bonus = 0;
  st.armor_wear = 0;
  print_line(game, {"Your armor has worn out! armor was tossed!"});
}

}  // namespace

Step enemy_attack(Game& game) {
  GameState& st = game.st;
  print_line(game, {"enemy attacks"});
  wear_armour(game);
  st.enemy_attack_damage = stored_difference(st.enemy_ap, st.player_dp);
  if (st.enemy_attack_damage < 0) st.enemy_attack_damage = 0;
  // No line tells the damage: the next battle screen shows it.
  st.player_hp = stored_difference(st.player_hp, st.enemy_attack_damage);
  game.con.wait_seconds(5);
  return Step::BattleTurn;
}

}  // namespace kestrel
