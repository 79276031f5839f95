// The item portal: the 24 slots, and a good taken out to be used.
#include <array>
#include <string_view>

#include "game/portal_list.h"
#include "game/preparation/preparation_steps.h"

namespace kestrel {

namespace {

// Swords, spears, bombs and the wand only work against an enemy.
constexpr std::array<std::string_view, 4> kBattleOnlyCodes{"mw", "lw", "ew", "gw"};

bool battle_only(std::string_view code) {
  for (std::string_view battle_code : kBattleOnlyCodes) {
    if (code == battle_code) return true;
  }
  return false;
}

}  // namespace

Step item_portal_screen(Game& game) {
  GameState& st = game.st;
  draw_item_choice(game, "============press space to go to main screen============");
  for (;;) {
    st.key = game.con.poll_key();
    if (st.key == " ") return Step::MainScreen;
    const int i = portal_slot_of_key(st.key);
    if (i < 0) continue;
    PortalSlot& slot = st.slots[i];
    take_item(st, slot);
    if (battle_only(st.item_code)) {
      return print_and_wait(game, "this item can only be used in battle!", 5,
                            Step::ItemPortalScreen);
    }
    // Taken out for good, a free slot too.
    empty_slot(slot);
    return Step::PortalItemUse;
  }
}

}  // namespace kestrel
