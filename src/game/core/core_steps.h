/*
 * Declares the core steps; each takes the shared Game and returns the Step to run next.
 */
#pragma once

#include "game/steps.h"

namespace kestrel {

Step start_screen(Game& game);
Step new_game(Game& game);
Step load_game(Game& game);
Step save_game(Game& game);
Step main_screen(Game& game);
Step stats_screen(Game& game);
Step high_score_update(Game& game);
Step scoreboard_screen(Game& game);

}  // namespace kestrel
