// What becomes of a good once it is paid for: lost to a mishap, worn, or on
// its way into the portal.
#include "game/preparation/item_catalogue.h"
#include "game/preparation/preparation_steps.h"
#include "game/preparation/shop_incense.h"

namespace kestrel {

namespace {

// The good is gone and the price with it; the current item keeps the lost
// good until the next one is taken or bought. A hurt player is not checked
// here: the next battle deals with a player at 0 health or below.
Step suffer(Game& game, const PurchaseMishap& mishap) {
  GameState& st = game.st;
  print_line(game, {mishap.message});
  switch (mishap.kind) {
    case Mishap::Hurt:
      st.player_hp = stored_difference(st.player_hp, mishap.amount);
      break;
    case Mishap::BlowUp:
      st.shop_demolished = 1;
      break;
    case Mishap::Ghost:
      // No pause: the ghost attacks at once.
      st.enemy_kind = 0;
      st.layer = mishap.amount;
      return Step::ReleasedGhost;
    case Mishap::Lost:
    case Mishap::None:
      break;
  }
  game.con.wait_seconds(5);
  return Step::MainScreen;
}

// Armour is worn at once, in place of what was worn before.
Step put_on_armour(Game& game) {
  GameState& st = game.st;
  st.armor_wear = 0;
  st.player_max_hp = stored_difference(st.player_max_hp, st.armor_bonus);
  st.armor_name = st.item_name;
  st.armor_bonus = st.item_value;
  st.player_max_hp = stored_sum(st.player_max_hp, st.armor_bonus);
  add_up_to(st.player_hp, st.armor_bonus, st.player_max_hp);
  print_line(game, {"you put on ", st.item_name});
  st.item_name.clear();
  st.item_code.clear();
  st.item_value = 0;
  game.con.wait_seconds(3);
  return Step::ShopScreen;
}

}  // namespace

Step purchase_aftermath(Game& game) {
  GameState& st = game.st;
  if (incense_confuses(st)) {
    st.mishap_roll = roll(game, 2);
    if (st.mishap_roll == 1) {
      // The good just bought, as the shop put it in hand.
      const CatalogueGood* good = catalogue_good_of_name(st.item_name);
      if (good != nullptr && good->mishap.kind != Mishap::None) return suffer(game, good->mishap);
    }
  }
  if (st.item_code == "amr") return put_on_armour(game);
  return Step::PutAwayScreen;
}

}  // namespace kestrel
