// The title, the save name, and the choice between loading and a new game.
#include "game/core/core_steps.h"
#include "game/core/save_layout.h"

namespace kestrel {

Step start_screen(Game& game) {
  Console& con = game.con;
  GameState& st = game.st;
  con.clear_screen();
  con.set_foreground(15);  // the background stays as the last screen left it
  st.continues = 12;
  print_line(game, {"brindlemoor kestrel version"});
  print_line(game, {"NOTE: continues and score is not saved from previous plays!"});
  print_prompt(game, "enter a save player name");
  st.save_player_name = con.read_line();
  st.save_file_a = st.save_player_name + std::string(kSaveSuffixA);
  st.save_file_b = st.save_player_name + std::string(kSaveSuffixB);
  // Only the text half decides: NewGame never writes one, so a player is
  // loaded only once he has saved. The look begins the piece of file work
  // that the load or the new game goes on with and ends, so that a save that
  // another copy of the game puts in place meanwhile is loaded, not written
  // over.
  con.begin_file_work();
  return con.file_exists(st.save_file_a) ? Step::LoadGame : Step::NewGame;
}

}  // namespace kestrel
