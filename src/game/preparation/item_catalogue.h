#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kestrel {

// What can go wrong when a confused player buys a good with the incense
// burning.
enum class Mishap {
  None,    // nothing: armour never goes wrong
  Hurt,    // the player loses `amount` health
  BlowUp,  // the shop is demolished
  Ghost,   // a ghost of layer `amount` gets loose and fights at once
  Lost,    // the good is simply gone
};

struct PurchaseMishap {
  Mishap kind = Mishap::None;
  float amount = 0;
  std::string_view message;
};

inline constexpr std::string_view kBlewUpStore = "you just tripped out! You blew up store!";
// "yourself" for the stone spear alone.
inline constexpr std::string_view kPokedYourself = "you just tripped out! You poked yourself!";
inline constexpr std::string_view kPokedYoreself = "you just tripped out! You poked yoreself!";
inline constexpr std::string_view kCutYoreself = "you just tripped out! You cut yoreself!";
inline constexpr std::string_view kReleasedAGhost = "you just tripped out! You released a ghost!";
inline constexpr std::string_view kReleasedAPowerfulGhost =
    "you just tripped out! You released a powerful ghost!";
inline constexpr std::string_view kBrokeIt = "you just tripped out! You broke it!";
inline constexpr std::string_view kLostOrSteppedOnIt =
    "you just tripped out! You lost or stepped on it!";

// A good of the shop: its key, the name the rest of the game shows and
// compares, its price in gold, what it does and by how much, and what goes
// wrong when it is bought in a mishap.
struct CatalogueGood {
  char key;
  std::string_view name;
  float price;
  std::string_view code;
  float value;
  PurchaseMishap mishap;
};

// The shop's goods, in the order their keys are tested. The first 24 keys are
// the portal letters; "n", "m" and "," follow.
inline constexpr std::array<CatalogueGood, 27> kItemCatalogue{{
    {'q', "SWORD", 150, "mw", 100, {Mishap::Hurt, 100, kCutYoreself}},
    {'w', "SUPER SWORD", 500, "mw", 300, {Mishap::Hurt, 175, kCutYoreself}},
    {'e', "ULTRA SWORD", 800, "mw", 450, {Mishap::Hurt, 225, kCutYoreself}},
    {'r', "HYPER SWORD", 1700, "mw", 650, {Mishap::Hurt, 275, kCutYoreself}},
    {'t', "MANGA SWORD", 3000, "mw", 900, {Mishap::Hurt, 375, kCutYoreself}},
    {'y', "ARMOR", 500, "amr", 200, {}},
    {'u', "SUPER ARMOR", 1200, "amr", 600, {}},
    {'i', "ULTRA ARMOR", 2000, "amr", 1000, {}},
    {'o', "MANGA ARMOR", 6000, "amr", 1800, {}},
    {'p', "BOMB", 300, "ew", 1700, {Mishap::BlowUp, 0, kBlewUpStore}},
    {'a', "SUPER BOMB", 700, "ew", 2400, {Mishap::BlowUp, 0, kBlewUpStore}},
    {'s', "MEGA BOMB", 1600, "ew", 3400, {Mishap::BlowUp, 0, kBlewUpStore}},
    {'d', "STONE SPEAR", 10, "lw", 200, {Mishap::Hurt, 25, kPokedYourself}},
    {'f', "METAL SPEAR", 30, "lw", 500, {Mishap::Hurt, 50, kPokedYoreself}},
    {'g', "BRAK SPEAR", 70, "lw", 850, {Mishap::Hurt, 100, kPokedYoreself}},
    {'h', "POTION", 300, "hp", 500, {Mishap::Lost, 0, kBrokeIt}},
    {'j', "SUPER POTION", 1200, "hp", 1300, {Mishap::Lost, 0, kBrokeIt}},
    {'k', "HYPER POTION", 3000, "hp", 2700, {Mishap::Lost, 0, kBrokeIt}},
    {'l', "FULL POTION", 12000, "fhp", 0, {Mishap::Lost, 0, kBrokeIt}},
    {'z', "ANTIDOTE", 100, "dot", 0, {Mishap::Lost, 0, kBrokeIt}},
    {'x', "ELIXIR", 35, "wke", 0, {Mishap::Lost, 0, kBrokeIt}},
    {'c', "ANTI PSYCHOTIC", 250, "ncon", 0, {Mishap::Lost, 0, kLostOrSteppedOnIt}},
    {'v', "MAGIC POTION", 1300, "mp", 75, {Mishap::Lost, 0, kBrokeIt}},
    {'b', "MANGA POTION", 4000, "mp", 200, {Mishap::Lost, 0, kBrokeIt}},
    {'n', "WITCH POTION", 17000, "fmp", 0, {Mishap::Lost, 0, kBrokeIt}},
    {'m', "WAND", 25000, "gw", 0, {Mishap::Ghost, 2, kReleasedAGhost}},
    {',', "SOUL WATER", 2500, "gk", 0, {Mishap::Ghost, 4, kReleasedAPowerfulGhost}},
}};

// The game tells goods apart by name, so no two may share one.
constexpr bool catalogue_names_differ() {
  for (std::size_t i = 0; i < kItemCatalogue.size(); ++i) {
    for (std::size_t j = i + 1; j < kItemCatalogue.size(); ++j) {
      if (kItemCatalogue[i].name == kItemCatalogue[j].name) return false;
    }
  }
  return true;
}
static_assert(catalogue_names_differ());

// The good sold under a key, or null.
constexpr const CatalogueGood* catalogue_good_of_key(std::string_view key) {
  if (key.size() != 1) return nullptr;
  for (const CatalogueGood& good : kItemCatalogue) {
    if (good.key == key[0]) return &good;
  }
  return nullptr;
}

// The good of a name, or null.
constexpr const CatalogueGood* catalogue_good_of_name(std::string_view name) {
  for (const CatalogueGood& good : kItemCatalogue) {
    if (good.name == name) return &good;
  }
  return nullptr;
}

}  // namespace kestrel
