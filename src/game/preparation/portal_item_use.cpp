// A good from the item portal used outside battle. It has already left its
// slot, so it is used up whatever it does.
#include <string_view>

#include "game/potions_and_cures.h"
#include "game/preparation/preparation_steps.h"

namespace kestrel {

// Only potions and cures work here; soul water, armour and the nothing of a
// free slot print nothing.
Step portal_item_use(Game& game) {
  const std::string_view message = use_potion_or_cure(game.st);
  if (!message.empty()) print_line(game, {message});
  game.con.wait_seconds(5);
  return Step::ItemPortalScreen;
}

}  // namespace kestrel
