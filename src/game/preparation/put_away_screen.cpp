// Putting a bought good into a portal slot of the player's choice.
#include "game/portal_list.h"
#include "game/preparation/preparation_steps.h"

namespace kestrel {

Step put_away_screen(Game& game) {
  GameState& st = game.st;
  // No blank after the dash here, and no footer: the cursor waits on the
  // "s -" entry.
  draw_portal_list(game, "put where in portal", " -");
  game.con.move_cursor(13, 1);
  int chosen = -1;
  while (chosen < 0) {
    st.key = game.con.poll_key();
    chosen = portal_slot_of_key(st.key);
  }
  // Whatever the slot held is gone, without a question.
  PortalSlot& slot = st.slots[chosen];
  slot.name = st.item_name;
  slot.code = st.item_code;
  slot.value = st.item_value;
  slot.wear = 0;
  print_line(game, {"you got ", st.item_name});
  st.item_name.clear();
  st.item_code.clear();
  st.item_value = 0;
  // Straight back: the shop clears the line away at once.
  return Step::ShopScreen;
}

}  // namespace kestrel
