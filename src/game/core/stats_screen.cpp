// What the main screen leaves out: level, health, magic, attack, defence and
// the armour worn.
#include "game/core/core_steps.h"

namespace kestrel {

Step stats_screen(Game& game) {
  const GameState& st = game.st;
  game.con.clear_screen();
  print_line(game, {"player level:", number_piece(st.player_level)});
  print_line(game, {"HP:", number_piece(st.player_hp), "/", number_piece(st.player_max_hp), "/w ",
                    st.armor_name});
  print_line(game, {"MP:", number_piece(st.player_mp), "/", number_piece(st.player_max_mp)});
  print_line(game, {"AP:", number_piece(st.player_ap)});
  print_line(game, {"DP:", number_piece(st.player_dp)});
  return print_and_wait(game, "press any key to continue", 0, Step::MainScreen);
}

}  // namespace kestrel
