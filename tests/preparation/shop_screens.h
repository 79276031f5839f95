#pragma once

#include <string>

#include "game/steps.h"

namespace kestrel::testing {

// The shop, the put-away screen and the item portal run on their own: a run
// of them stops where it leaves them (the main screen, the released ghost).
inline bool leaves_shop(Step step) {
  return step != Step::ShopScreen && step != Step::PurchaseAftermath &&
         step != Step::PutAwayScreen && step != Step::ItemPortalScreen &&
         step != Step::PortalItemUse;
}

// The shop as it stands, without its gold line.
inline const std::string kShopCatalogue =
    "==========shop============================================\n"
    "item                 |cost  = item               |cost   =\n"
    "q - SWORD            |150G  =h - POTION          |300G   =\n"
    "w - SUPER SWORD      |500G  =j - SUPER POTION    |1200G  =\n"
    "e - ULTRA SWORD      |800G  =k - HYPER POTION    |3000G  =\n"
    "r - HYPER SWORD      |1700G =l - FULL POTION     |12000G =\n"
    "t - MANGA SWORD      |3000G =z - ANTIDOTE        |100G   =\n"
    "y - ARMOR            |500G  =x - ELIXIR          |35G    =\n"
    "u - SUPER ARMOR      |1200G =c - ANTI PSYCHOTIC  |250G   =\n"
    "i - ULTRA ARMOR      |2000G =v - MAGIC POTION    |1300G  =\n"
    "o - MANGA ARMOR      |6000G =b - MANGA POTION    |4000G  =\n"
    "p - BOMB             |300G  =n - WITCH POTION    |17000G =\n"
    "a - SUPER BOMB       |700G  =m - WAND            |25000G =\n"
    "s - MEGA BOMB        |1600G =, - SOUL WATER      |2500G  =\n"
    "d - STONE SPEAR      |10G   =                            =\n"
    "f - METAL SPEAR      |30G   =                            =\n"
    "g - BRAK SPEAR       |70G   =                            =\n"
    "======press the corresponding letter to buy an item=======\n"
    "============space - leave store===========================\n";

inline const std::string kIncenseLines =
    "Confusion conteracts with incense at store! be careful!\n"
    "1 - pay 3000G to put out insense\n";

// The shop with `gold`, for a player who is not confused.
inline std::string shop_screen(const std::string& gold) {
  return kShopCatalogue + "gold you have: " + gold + "\n";
}

// A screen row with an entry from column 30, as the portal lists have.
inline std::string columns(std::string left, const std::string& right) {
  left.resize(29, ' ');
  return left + right + "\n";
}

}  // namespace kestrel::testing
