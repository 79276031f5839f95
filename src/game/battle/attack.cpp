// Battle key 1: the plain attack, exactly the player's attack power.
#include "game/battle/battle_messages.h"
#include "game/battle/battle_steps.h"

namespace kestrel {

Step attack(Game& game) {
  GameState& st = game.st;
  // The refusals have no pause: the turn passes at once.
  if (may_strike(game) && st.enemy_body == "bod") {
    st.enemy_hp = stored_difference(st.enemy_hp, st.player_ap);
    print_line(game, {kEnemyAttacked});
    game.con.wait_seconds(3);
  }
  return Step::EnemyStatusTick;
}

}  // namespace kestrel
