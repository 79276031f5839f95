#include "game/portal_list.h"

#include <string>

namespace kestrel {

void draw_portal_list(Game& game, std::string_view title, std::string_view separator) {
  game.con.clear_screen();
  print_line(game, {title});
  for (int i = 0; i < kPortalSlots; ++i) {
    const SlotPlace place = portal_slot_place(i);
    if (place.column != 1) game.con.move_cursor(place.row, place.column);
    const std::string prefix = std::string(1, kPortalLetters[i]) + std::string(separator);
    print_line(game, {prefix, game.st.slots[i].name});
  }
}

int portal_slot_of_key(std::string_view key) {
  if (key.size() != 1) return -1;
  const auto i = kPortalLetters.find(key[0]);
  return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

}  // namespace kestrel
