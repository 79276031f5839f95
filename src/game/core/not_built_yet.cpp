// The game core is not built yet.
#include "game/core/core_steps.h"

namespace kestrel {

// In this file the start, main and scoreboard screens end the program at once, and every other
// step passes straight on without touching the console or the state.
Step start_screen(Game& game) { game.con.end_program(); }
Step new_game(Game&) { return Step::MainScreen; }
Step load_game(Game&) { return Step::MainScreen; }
Step save_game(Game&) { return Step::MainScreen; }
Step main_screen(Game& game) { game.con.end_program(); }
Step stats_screen(Game&) { return Step::MainScreen; }
Step high_score_update(Game&) { return Step::ScoreboardScreen; }
Step scoreboard_screen(Game& game) { game.con.end_program(); }

}  // namespace kestrel
