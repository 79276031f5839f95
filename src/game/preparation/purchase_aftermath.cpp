// What becomes of a good once it is paid for: lost to a mishap, worn, or on
// its way into the portal.
#include <array>
#include <string_view>

#include "game/preparation/preparation_steps.h"
#include "game/preparation/shop_incense.h"

namespace kestrel {

namespace {

enum class Mishap {
  Hurt,    // the player loses `amount` health
  BlowUp,  // the shop is demolished
  Ghost,   // a ghost of layer `amount` gets loose and fights at once
  Lost,    // the good is simply gone
};

struct PurchaseMishap {
  std::string_view name;
  std::string_view message;
  Mishap mishap;
  float amount;
};

// Armour never goes wrong, so it has no row.
constexpr std::array<PurchaseMishap, 23> kPurchaseMishaps{{
    {"BOMB", "you just tripped out! You blew up store!", Mishap::BlowUp, 0},
    {"SUPER BOMB", "you just tripped out! You blew up store!", Mishap::BlowUp, 0},
    {"MEGA BOMB", "you just tripped out! You blew up store!", Mishap::BlowUp, 0},
    {"STONE SPEAR", "you just tripped out! You poked yourself!", Mishap::Hurt, 25},
    {"METAL SPEAR", "you just tripped out! You poked yoreself!", Mishap::Hurt, 50},
    {"BRAK SPEAR", "you just tripped out! You poked yoreself!", Mishap::Hurt, 100},
    {"SWORD", "you just tripped out! You cut yoreself!", Mishap::Hurt, 100},
    {"SUPER SWORD", "you just tripped out! You cut yoreself!", Mishap::Hurt, 175},
    {"ULTRA SWORD", "you just tripped out! You cut yoreself!", Mishap::Hurt, 225},
    {"HYPER SWORD", "you just tripped out! You cut yoreself!", Mishap::Hurt, 275},
    {"MANGA SWORD", "you just tripped out! You cut yoreself!", Mishap::Hurt, 375},
    {"WAND", "you just tripped out! You released a ghost!", Mishap::Ghost, 2},
    {"SOUL WATER", "you just tripped out! You released a powerful ghost!", Mishap::Ghost, 4},
    {"ANTIDOTE", "you just tripped out! You broke it!", Mishap::Lost, 0},
    {"ELIXIR", "you just tripped out! You broke it!", Mishap::Lost, 0},
    {"POTION", "you just tripped out! You broke it!", Mishap::Lost, 0},
    {"SUPER POTION", "you just tripped out! You broke it!", Mishap::Lost, 0},
    {"HYPER POTION", "you just tripped out! You broke it!", Mishap::Lost, 0},
    {"FULL POTION", "you just tripped out! You broke it!", Mishap::Lost, 0},
    {"MAGIC POTION", "you just tripped out! You broke it!", Mishap::Lost, 0},
    {"MANGA POTION", "you just tripped out! You broke it!", Mishap::Lost, 0},
    {"WITCH POTION", "you just tripped out! You broke it!", Mishap::Lost, 0},
    {"ANTI PSYCHOTIC", "you just tripped out! You lost or stepped on it!", Mishap::Lost, 0},
}};

constexpr const PurchaseMishap* mishap_of(std::string_view name) {
  for (const PurchaseMishap& row : kPurchaseMishaps) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// The good is gone and the price with it; the current item keeps the lost
// good until the next one is taken or bought. A hurt player is not checked
// here: the next battle deals with a player at 0 health or below.
Step suffer(Game& game, const PurchaseMishap& row) {
  GameState& st = game.st;
  print_line(game, {row.message});
  switch (row.mishap) {
    case Mishap::Hurt:
      st.player_hp = stored_difference(st.player_hp, row.amount);
      break;
    case Mishap::BlowUp:
      st.shop_demolished = 1;
      break;
    case Mishap::Ghost:
      // No pause: the ghost attacks at once.
      st.enemy_kind = 0;
      st.layer = row.amount;
      return Step::ReleasedGhost;
    case Mishap::Lost:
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
      if (const PurchaseMishap* row = mishap_of(st.item_name)) return suffer(game, *row);
    }
  }
  if (st.item_code == "amr") return put_on_armour(game);
  return Step::PutAwayScreen;
}

}  // namespace kestrel
