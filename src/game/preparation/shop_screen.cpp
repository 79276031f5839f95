// The shop: the catalogue on screen, the incense and the purchases.
#include <cstddef>
#include <string>
#include <string_view>

#include "game/preparation/item_catalogue.h"
#include "game/preparation/preparation_steps.h"
#include "game/preparation/shop_incense.h"

namespace kestrel {

namespace {

// The catalogue in two columns: the first 15 goods on the left, the rest on
// the right. Each column is a name field, "|", a price field and "=".
constexpr std::string_view kShopTop[] = {
    "==========shop============================================",
    "item                 |cost  = item               |cost   =",
};
constexpr std::string_view kShopBottom[] = {
    "======press the corresponding letter to buy an item=======",
    "============space - leave store===========================",
};
constexpr std::size_t kLeftColumnGoods = 15;

struct ShopColumn {
  std::size_t name_width;
  std::size_t price_width;
};
constexpr ShopColumn kLeftColumn{21, 6};
constexpr ShopColumn kRightColumn{20, 7};

// `text` and blanks up to `width`.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// "q - SWORD            |150G  =": one good in its column, or an empty
// column for no good.
std::string shop_entry(const CatalogueGood* good, ShopColumn column) {
  if (good == nullptr) return std::string(column.name_width + 1 + column.price_width, ' ') + "=";
  return padded(std::string(1, good->key) + " - " + std::string(good->name), column.name_width) +
         "|" + padded(std::to_string(static_cast<int>(good->price)) + "G", column.price_width) +
         "=";
}

// The line of the shop that shows left-column good `row`.
std::string shop_line(std::size_t row) {
  const std::size_t right = kLeftColumnGoods + row;
  const CatalogueGood* right_good =
      right < kItemCatalogue.size() ? &kItemCatalogue[right] : nullptr;
  return shop_entry(&kItemCatalogue[row], kLeftColumn) + shop_entry(right_good, kRightColumn);
}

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
  for (std::string_view line : kShopTop) print_line(game, {line});
  for (std::size_t row = 0; row < kLeftColumnGoods; ++row) print_line(game, {shop_line(row)});
  for (std::string_view line : kShopBottom) print_line(game, {line});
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
