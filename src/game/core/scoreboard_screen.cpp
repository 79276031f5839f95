// The table on screen, and the offer of another game.
#include <string_view>

#include "game/core/core_steps.h"

namespace kestrel {

namespace {

// Rank labels, indexed like st.high_scores, so entry 0 shows as 1st and entry 7 as 8th.
constexpr std::string_view kLabels[kHighScoreEntries] = {
    "1st:", "2nd:", "3rd:", "4th:", "5th:", "6th:", "7th:", "8th:"};

}  // namespace

// Shows the table as the state holds it, without reading the files, then waits for y or n; any
// other key is ignored.
Step scoreboard_screen(Game& game) {
  GameState& st = game.st;
  game.con.clear_screen();
  print_line(game, {"===========HIGH SCORES=============================="});
  for (int n = 0; n < kHighScoreEntries; ++n) {
    const HighScoreEntry& entry = st.high_scores[n];
    print_line(game, {kLabels[n], entry.name, " |Score:", number_piece(entry.score)});
  }
  print_line(game, {"===================================================="});
  print_line(game, {"Try again?"});
  print_line(game, {"y - yes"});
  print_line(game, {"n - no"});
  for (;;) {
    st.key = game.con.poll_key();
    if (st.key == "y") {
      // Clearing the score here, as key 9 on the main screen does, makes the next game start from
      // 0.
      st.score = 0;
      return Step::StartScreen;
    }
    // If end_program returns, the loop keeps polling.
    if (st.key == "n") game.con.end_program();
  }
}

}  // namespace kestrel
