#pragma once

#include <string_view>

#include "game/game.h"

namespace kestrel {

// Where the line of portal slot i stands: q to s down the left from row 2,
// d to b down column 30 from row 1.
struct SlotPlace {
  int row;
  int column;
};
constexpr SlotPlace portal_slot_place(int i) {
  return i < 12 ? SlotPlace{i + 2, 1} : SlotPlace{i - 11, 30};
}

// The portal list shared by the item portal, the battle's item choice and the
// put-away screen: clears the screen, prints the title on row 1 and one line
// per slot, the letter, `separator` and the slot's name, the left column
// first. The footers are each screen's own.
void draw_portal_list(Game& game, std::string_view title, std::string_view separator);

// The item choice of the item portal and of the battle: the portal list under
// "select place in portal" and its two footers, the first of which covers the
// "s - " entry (slot s can still be taken), the second `back_line`.
void draw_item_choice(Game& game, std::string_view back_line);

// The good of a slot, copied into the item in hand.
void take_item(GameState& st, const PortalSlot& slot);
// A slot emptied of its good; the swing count stays.
void empty_slot(PortalSlot& slot);

// The slot index of a portal letter key, or -1.
int portal_slot_of_key(std::string_view key);

}  // namespace kestrel
