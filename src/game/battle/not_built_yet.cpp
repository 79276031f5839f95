// Battles are not built yet: every way into them leads back to the main screen.
#include "game/battle/battle_steps.h"

namespace kestrel {

Step hell_portal_gate(Game&) { return Step::MainScreen; }
Step battle_set_up(Game&) { return Step::MainScreen; }
Step released_ghost(Game&) { return Step::MainScreen; }
Step spell_choice(Game&) { return Step::MainScreen; }
Step battle_start(Game&) { return Step::MainScreen; }
Step battle_turn(Game&) { return Step::MainScreen; }
Step battle_screen(Game&) { return Step::MainScreen; }
Step battle_key_loop(Game&) { return Step::MainScreen; }
Step attack(Game&) { return Step::MainScreen; }
Step escape(Game&) { return Step::MainScreen; }
Step battle_item_screen(Game&) { return Step::MainScreen; }
Step battle_item_use(Game&) { return Step::MainScreen; }
Step enemy_status_tick(Game&) { return Step::MainScreen; }
Step battle_victory(Game&) { return Step::MainScreen; }
Step enemy_turn(Game&) { return Step::MainScreen; }
Step enemy_attack(Game&) { return Step::MainScreen; }

}  // namespace kestrel
