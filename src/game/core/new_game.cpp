// A new player: the eight starting values, written into the binary half only.
#include "game/core/core_steps.h"
#include "game/core/save_layout.h"

namespace kestrel {

Step new_game(Game& game) {
  Console& con = game.con;
  GameState& st = game.st;
  con.begin_file_work();  // begun by the start screen's look
  con.open_file(st.save_file_b, FileMode::Binary, kBinaryFile);
  // The maxima first, so that health and magic power start full.
  st.player_max_hp = 500;
  st.player_max_mp = 150;
  st.player_level = 0;
  st.player_ap = 80;
  st.player_hp = st.player_max_hp;
  st.player_mp = st.player_max_mp;
  st.player_dp = 0;
  st.gold = 900;
  con.write_float_at(kBinaryFile, save_at::kPlayerLevel, st.player_level);
  con.write_float_at(kBinaryFile, save_at::kPlayerMaxHp, st.player_max_hp);
  con.write_float_at(kBinaryFile, save_at::kPlayerHp, st.player_hp);
  con.write_float_at(kBinaryFile, save_at::kPlayerMaxMp, st.player_max_mp);
  con.write_float_at(kBinaryFile, save_at::kPlayerMp, st.player_mp);
  con.write_float_at(kBinaryFile, save_at::kPlayerDp, st.player_dp);
  con.write_float_at(kBinaryFile, save_at::kPlayerAp, st.player_ap);
  con.write_float_at(kBinaryFile, save_at::kGold, st.gold);
  con.close_file(kBinaryFile);
  con.end_file_work();
  return Step::MainScreen;
}

}  // namespace kestrel
