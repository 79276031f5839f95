/*
 * Draws and reads the portal slots: the list screen places each slot's line by portal_slot_place,
 * and the slot helpers copy a slot's good into the item in hand, clear a slot, or turn a letter
 * key into its slot index.
 */
#include "game/portal_list.h"

#include <string>

namespace kestrel {

void draw_portal_list(Game& game, std::string_view title, std::string_view separator) {
  game.con.clear_screen();
  print_line(game, {title});
  for (int i = 0; i < kPortalSlots; ++i) {
    const SlotPlace place = portal_slot_place(i);
    // Left-column lines follow one another through print_line's line end, so only the column-30
    // lines move the cursor: slot 12 goes to row 1, column 30.
    if (place.column != 1) game.con.move_cursor(place.row, place.column);
    const std::string prefix = std::string(1, kPortalLetters[i]) + std::string(separator);
    print_line(game, {prefix, game.st.slots[i].name});
  }
}

void draw_item_choice(Game& game, std::string_view back_line) {
  draw_portal_list(game, "select place in portal", " - ");
  game.con.move_cursor(13, 1);
  print_line(game, {"======press the corresponding letter to select item====="});
  print_line(game, {back_line});
}

void take_item(GameState& st, const PortalSlot& slot) {
  st.item_name = slot.name;
  st.item_code = slot.code;
  st.item_value = slot.value;
}

void empty_slot(PortalSlot& slot) {
  slot.name.clear();
  slot.code.clear();
  slot.value = 0;
}

int portal_slot_of_key(std::string_view key) {
  // Keys that are not exactly one character, and letters outside kPortalLetters, give -1;
  // otherwise the index is the letter's place in kPortalLetters.
  if (key.size() != 1) return -1;
  const auto i = kPortalLetters.find(key[0]);
  return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

}  // namespace kestrel
