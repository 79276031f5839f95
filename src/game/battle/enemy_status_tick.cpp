// After the player's action: the enemy's poison or confusion acts, then the
// victory test.
#include "game/battle/battle_steps.h"

namespace kestrel {

Step enemy_status_tick(Game& game) {
  GameState& st = game.st;
  if (st.enemy_status == "poi") {
    st.enemy_hp = stored_difference(st.enemy_hp, st.enemy_status_turns);
    print_line(game, {"enemy is hurt by poison!"});
  }
  if (st.enemy_status == "con") {
    st.confusion_roll = roll(game, 3);
    if (st.confusion_roll == 2) {
      st.enemy_hp = stored_difference(st.enemy_hp, st.enemy_ap);
      print_line(game, {"enemy hurt itself in confusion!"});
    }
    // Only a count that reaches exactly 0 ends the confusion.
    st.enemy_status_turns = stored_difference(st.enemy_status_turns, 1);
    if (st.enemy_status_turns == 0) st.enemy_status = "";
  }
  return st.enemy_hp <= 0 ? Step::BattleVictory : Step::EnemyTurn;
}

}  // namespace kestrel
