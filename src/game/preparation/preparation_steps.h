/*
 * Declares the preparation screens as steps: each takes the game, changes its state and returns
 * the step to run next.
 */
#pragma once

#include "game/steps.h"

namespace kestrel {

Step item_portal_screen(Game& game);
Step portal_item_use(Game& game);
Step spell_type_step(Game& game);
Step spell_build_step(Game& game);
Step level_up_screen(Game& game);
Step shop_screen(Game& game);
Step purchase_aftermath(Game& game);
Step put_away_screen(Game& game);

}  // namespace kestrel
