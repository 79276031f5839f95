// The shop: the catalogue on screen, the incense and the purchases.
#include <array>
#include <string_view>

#include "game/preparation/item_catalogue.h"
#include "game/preparation/preparation_steps.h"
#include "game/preparation/shop_incense.h"

namespace kestrel {

namespace {

constexpr std::array<std::string_view, 19> kShopLines{
    "==========shop============================================",
    "item                 |cost  = item               |cost   =",
    "q - SWORD            |150G  =h - POTION          |300G   =",
    "w - SUPER SWORD      |500G  =j - SUPER POTION    |1200G  =",
    "e - ULTRA SWORD      |800G  =k - HYPER POTION    |3000G  =",
    "r - HYPER SWORD      |1700G =l - FULL POTION     |12000G =",
    "t - MANGA SWORD      |3000G =z - ANTIDOTE        |100G   =",
    "y - ARMOR            |500G  =x - ELIXIR          |35G    =",
    "u - SUPER ARMOR      |1200G =c - ANTI PSYCHOTIC  |250G   =",
    "i - ULTRA ARMOR      |2000G =v - MAGIC POTION    |1300G  =",
    "o - MANGA ARMOR      |6000G =b - MANGA POTION    |4000G  =",
    "p - BOMB             |300G  =n - WITCH POTION    |17000G =",
    "a - SUPER BOMB       |700G  =m - WAND            |25000G =",
    "s - MEGA BOMB        |1600G =, - SOUL WATER      |2500G  =",
    "d - STONE SPEAR      |10G   =                            =",
    "f - METAL SPEAR      |30G   =                            =",
    "g - BRAK SPEAR       |70G   =                            =",
    "======press the corresponding letter to buy an item=======",
    "============space - leave store===========================",
};

constexpr float kIncensePrice = 3000;

void draw_shop(Game& game) {
  GameState& st = game.st;
  game.con.set_colour(15, 0);
  if (incense_confuses(st)) {
    // The incense colours are drawn again until the text stands out from
    // its background, as far as the numbers go.
    do {
      st.shop_fg_color = roll(game, 15);
      st.shop_bg_color = roll(game, 15);
    } while (st.shop_fg_color == st.shop_bg_color);
    game.con.set_colour(static_cast<int>(st.shop_fg_color), static_cast<int>(st.shop_bg_color));
  }
  game.con.clear_screen();
  for (std::string_view line : kShopLines) print_line(game, {line});
  if (incense_confuses(st)) {
    print_line(game, {"Confusion conteracts with incense at store! be careful!"});
    print_line(game, {"1 - pay 3000G to put out insense"});
  }
  print_line(game, {"gold you have:", number_piece(st.gold)});
  game.con.print_text("", true);
}

}  // namespace

Step shop_screen(Game& game) {
  GameState& st = game.st;
  draw_shop(game);
  for (;;) {
    st.key = game.con.poll_key();
    if (st.key == " ") return Step::MainScreen;
    if (const CatalogueGood* good = catalogue_good_of_key(st.key)) {
      if (st.gold < good->price)
        return print_and_wait(game, "you can't afford that", 3, Step::ShopScreen);
      st.gold = stored_difference(st.gold, good->price);
      st.item_name = good->name;
      st.item_code = good->code;
      st.item_value = good->value;
      return Step::PurchaseAftermath;
    }
    // The shopkeeper takes the money whenever the player is confused, even
    // with the incense already out and the offer gone from the screen.
    if (st.key == "1" && st.player_status == "con") {
      if (st.gold < kIncensePrice)
        return print_and_wait(game, "sorry you don't have enough gold for me", 5, Step::ShopScreen);
      st.gold = stored_difference(st.gold, kIncensePrice);
      st.shop_incense_lit = 0;
      return Step::ShopScreen;
    }
  }
}

}  // namespace kestrel
