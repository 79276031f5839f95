#pragma once

#include <array>
#include <string_view>

namespace kestrel {

// A good of the shop: its key, the name the rest of the game shows and
// compares, its price in gold, what it does and by how much.
struct CatalogueGood {
  char key;
  std::string_view name;
  float price;
  std::string_view code;
  float value;
};

// The shop's goods, in the order their keys are tested. The first 24 keys are
// the portal letters; "n", "m" and "," follow.
inline constexpr std::array<CatalogueGood, 27> kItemCatalogue{{
    {'q', "SWORD", 150, "mw", 100},          {'w', "SUPER SWORD", 500, "mw", 300},
    {'e', "ULTRA SWORD", 800, "mw", 450},    {'r', "HYPER SWORD", 1700, "mw", 650},
    {'t', "MANGA SWORD", 3000, "mw", 900},   {'y', "ARMOR", 500, "amr", 200},
    {'u', "SUPER ARMOR", 1200, "amr", 600},  {'i', "ULTRA ARMOR", 2000, "amr", 1000},
    {'o', "MANGA ARMOR", 6000, "amr", 1800}, {'p', "BOMB", 300, "ew", 1700},
    {'a', "SUPER BOMB", 700, "ew", 2400},    {'s', "MEGA BOMB", 1600, "ew", 3400},
    {'d', "STONE SPEAR", 10, "lw", 200},     {'f', "METAL SPEAR", 30, "lw", 500},
    {'g', "BRAK SPEAR", 70, "lw", 850},      {'h', "POTION", 300, "hp", 500},
    {'j', "SUPER POTION", 1200, "hp", 1300}, {'k', "HYPER POTION", 3000, "hp", 2700},
    {'l', "FULL POTION", 12000, "fhp", 0},   {'z', "ANTIDOTE", 100, "dot", 0},
    {'x', "ELIXIR", 35, "wke", 0},           {'c', "ANTI PSYCHOTIC", 250, "ncon", 0},
    {'v', "MAGIC POTION", 1300, "mp", 75},   {'b', "MANGA POTION", 4000, "mp", 200},
    {'n', "WITCH POTION", 17000, "fmp", 0},  {'m', "WAND", 25000, "gw", 0},
    {',', "SOUL WATER", 2500, "gk", 0},
}};

// The good sold under a key, or null.
constexpr const CatalogueGood* catalogue_good_of_key(std::string_view key) {
  if (key.size() != 1) return nullptr;
  for (const CatalogueGood& good : kItemCatalogue) {
    if (good.key == key[0]) return &good;
  }
  return nullptr;
}

}  // namespace kestrel
