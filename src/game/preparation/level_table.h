#pragma once

#include <string_view>

namespace kestrel {

// What each level needs and what it sets. A level sets its values outright;
// the worn armour's bonus is added to the health base.
struct LevelRow {
  float level;
  float blessings;     // needed, at least
  float level_before;  // the level the player must have
  float max_hp_base;
  float max_mp;
  float dp;
  float ap;
  std::string_view message;
};

// Not every column climbs: level 8 has less magic power than level 7, and
// levels 11 and 12 hit equally hard.
inline constexpr LevelRow kLevelTable[] = {
    {1, 40, 0, 700, 180, 30, 130, "level up! to level 1!"},
    {2, 90, 1, 1000, 200, 60, 220, "level up! to level 2!"},
    {3, 130, 2, 1400, 230, 130, 310, "level up! to level 3!"},
    {4, 160, 3, 1700, 260, 170, 360, "level up! to level 4!"},
    {5, 180, 4, 2100, 280, 200, 410, "level up! to level 5!"},
    {6, 210, 5, 2400, 310, 230, 500, "level up! to level 6!"},
    {7, 250, 6, 2900, 450, 270, 600, "level up! to level 7!"},
    {8, 330, 7, 3500, 400, 300, 900, "level up! to level 8!"},
    {9, 360, 8, 4200, 430, 340, 1100, "level up! to level 9!"},
    {10, 410, 9, 5000, 470, 380, 1300, "level up! to level 10!"},
    {11, 440, 10, 5600, 500, 400, 2000, "level up! to level 11!"},
    {12, 480, 11, 6000, 530, 450, 2000, "level up! to level 12!"},
    {13, 550, 12, 7000, 560, 500, 2300, "level up! to level 13!"},
    {14, 580, 13, 7600, 600, 530, 4000, "level up! to level 14!"},
    {15, 600, 14, 8000, 750, 580, 4400, "level up! to level 15!"},
    {16, 650, 15, 8600, 900, 600, 5100, "level up! to level 16!"},
    {17, 700, 16, 10000, 1000, 650, 7000, "level up! to level max (17)!"},
};

}  // namespace kestrel
