// The level-up screen: blessings are never spent; every level whose blessings
// are reached is gained in turn, one message each.
#include "game/preparation/level_table.h"
#include "game/preparation/preparation_steps.h"

namespace kestrel {

Step level_up_screen(Game& game) {
  GameState& st = game.st;
  game.con.clear_screen();
  for (const LevelRow& row : kLevelTable) {
    // Each row sees the level the row before it just set.
    if (!(st.blessings >= row.blessings && st.player_level == row.level_before)) continue;
    print_line(game, {row.message});
    st.player_level = row.level;
    st.player_max_hp = stored_sum(st.armor_bonus, row.max_hp_base);
    st.player_max_mp = row.max_mp;
    st.player_dp = row.dp;
    st.player_ap = row.ap;
    st.player_hp = st.player_max_hp;
    st.player_mp = st.player_max_mp;
  }
  return print_and_wait(game, "press any key to continue", 0, Step::MainScreen);
}

}  // namespace kestrel
