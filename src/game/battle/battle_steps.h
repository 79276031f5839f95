/*
 * Declares the battle's steps; each acts on the shared game state and returns the Step that names
 * the step to run next.
 */
#pragma once

#include "game/steps.h"

namespace kestrel {

Step hell_portal_gate(Game& game);
Step battle_set_up(Game& game);
// Draws an enemy from the enemy_kind and layer already set, with no roll of its kind.
Step released_ghost(Game& game);
Step spell_choice(Game& game);
Step battle_start(Game& game);
Step battle_turn(Game& game);
Step battle_screen(Game& game);
Step battle_key_loop(Game& game);
Step attack(Game& game);
Step escape(Game& game);
Step battle_item_screen(Game& game);
Step battle_item_use(Game& game);
Step enemy_status_tick(Game& game);
Step battle_victory(Game& game);
Step enemy_turn(Game& game);
Step enemy_attack(Game& game);

}  // namespace kestrel
