/*
 * Builds the expected values that the core tests compare against: the main screen's text, byte
 * images of the two save halves, and game states with known values. singles_at writes
 * little-endian 32-bit floats into a zero-filled string at positions counted from 1, single_of
 * reads one back, and crlf_lines ends each line with CR LF the way the text half stores it.
 * full_player, full_text_half and full_binary_half are one set and must change together.
 * saved_pair runs a real save through a Session and returns both files, so a test can compare its
 * own save against it.
 */
#include "core/core_fixture.h"

#include <bit>
#include <stdexcept>

#include "support/headless.h"

namespace kestrel::testing {

// first_line gets a newline appended, but spell_rows is pasted as is, so each of its rows must end
// in its own newline.
std::string main_screen(std::string_view first_line, std::string_view spell_rows,
                        std::string_view blessings) {
  return std::string(first_line) +
         "\n"
         "create 3 spells\n"
         "1 - choose type\n"
         "2 - choose power and build spell\n"
         "=======================================\n" +
         std::string(spell_rows) +
         "=======================================\n"
         "3 - go to shop\n"
         "4 - level up | total blessings " +
         std::string(blessings) +
         "\n"
         "=======================================\n"
         "---------------------------------------\n"
         "5 - start battle\n"
         "========6 - check or use items=========\n"
         "========7 - check other stats==========\n"
         "8 - save game\n"
         "9 - load a new saved game\n"
         "0 - end game and go to scoreboard\n";
}

// Fits a state with 12 continues and every other shown value at its default, so tests starting at
// Step::MainScreen set continues to 12 before comparing against it.
const std::string kFreshMainScreen = main_screen(" 12 continues left |score: 0",
                                                 "spell 1:|type: needs: 0 MP\n"
                                                 "spell 2:|type: needs: 0 MP\n"
                                                 "spell 3:|type: needs: 0 MP\n",
                                                 "0");

std::string singles_at(std::size_t size,
                       std::initializer_list<std::pair<std::int64_t, float>> values) {
  // Bytes not covered by any single stay zero, and a later single overwrites an earlier one where
  // the two overlap.
  std::string bytes(size, '\0');
  for (const auto& [position, value] : values) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int b = 0; b < 4; ++b) {
      // Position 4 fills indices 3 to 6. at() throws std::out_of_range if a single runs past size,
      // or if position is 0.
      bytes.at(static_cast<std::size_t>(position - 1 + b)) = static_cast<char>(bits >> (8 * b));
    }
  }
  return bytes;
}

float single_of(std::string_view bytes) {
  std::uint32_t bits = 0;
  for (int b = 0; b < 4; ++b)
    bits |= std::uint32_t{static_cast<unsigned char>(bytes.at(b))} << (8 * b);
  return std::bit_cast<float>(bits);
}

std::string crlf_lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    // The last line also gets CR LF; an empty list gives an empty string.
    text += "\r\n";
  }
  return text;
}

std::string new_game_binary_half() {
  // Holds the same figures new_player sets: 500 at 8 and 12, 150 at 16 and 20, 80 at 156 and gold
  // 900 at 256. The zero entries change nothing, and 259 ends right after gold's bytes 256 to 259.
  return singles_at(
      259, {{4, 0}, {8, 500}, {12, 500}, {16, 150}, {20, 150}, {24, 0}, {156, 80}, {256, 900}});
}

void new_player(GameState& st) {
  st.player_max_hp = 500;
  st.player_max_mp = 150;
  st.player_level = 0;
  st.player_ap = 80;
  st.player_hp = 500;
  st.player_mp = 150;
  st.player_dp = 0;
  st.gold = 900;
  st.continues = 12;
}

GameState full_player() {
  GameState st;
  st.player_level = 7;
  st.player_max_hp = 810;
  st.player_hp = 655.5f;
  st.player_max_mp = 230;
  st.player_mp = 120.25f;
  st.player_dp = 33;
  st.player_ap = 145;
  st.gold = 12345.5f;
  st.blessings = 17;
  st.player_status = "poi";
  st.player_status_turns = 9;
  st.armor_name = "chain mail";
  st.armor_bonus = 40;
  st.armor_wear = 77;
  st.spells[0] = {"fireball", "att", "attacking", 101, 11};
  st.spells[1] = {"mend", "hea", "healing", 102, 12};
  st.spells[2] = {"doze", "sle", "put to sleep", 103, 13};
  // full_text_half expects the letters in the order q, w, e, and so on through b, so slot i gets
  // value 1000 + i and wear 300 + i.
  for (int i = 0; i < kPortalSlots; ++i) {
    const std::string letter(1, kPortalLetters[i]);
    st.slots[i] = {"good " + letter, "c" + letter, static_cast<float>(1000 + i),
                   static_cast<float>(300 + i)};
  }
  st.shop_demolished = 1;
  st.shop_rebuild_count = 42;
  return st;
}

std::string full_text_half() {
  // Order is the armour name, three strings for each spell, a name and a code for each slot, and
  // the status last: 1 + 9 + 48 + 1 = 59 lines.
  return crlf_lines(
      {"chain mail", "fireball",     "att",    "attacking", "mend",   "hea", "healing", "doze",
       "sle",        "put to sleep", "good q", "cq",        "good w", "cw",  "good e",  "ce",
       "good r",     "cr",           "good t", "ct",        "good y", "cy",  "good u",  "cu",
       "good i",     "ci",           "good o", "co",        "good p", "cp",  "good a",  "ca",
       "good s",     "cs",           "good d", "cd",        "good f", "cf",  "good g",  "cg",
       "good h",     "ch",           "good j", "cj",        "good k", "ck",  "good l",  "cl",
       "good z",     "cz",           "good x", "cx",        "good c", "cc",  "good v",  "cv",
       "good b",     "cb",           "poi"});
}

std::string full_binary_half() {
  // Bytes 1 to 3, 244 to 247 and 260 to 267 hold no single and stay zero; the slot wears skip 244
  // and resume at 248, then 268. The last single, armor_wear at 284, ends exactly at byte 287.
  return singles_at(
      287, {{4, 7},      {8, 810},    {12, 655.5f},    {16, 230},   {20, 120.25f}, {24, 33},
            {28, 40},    {32, 101},   {36, 11},        {40, 102},   {44, 12},      {48, 103},
            {52, 13},    {56, 1000},  {60, 1001},      {64, 1002},  {68, 1003},    {72, 1004},
            {76, 1005},  {80, 1006},  {84, 1007},      {88, 1008},  {92, 1009},    {96, 1010},
            {100, 1011}, {104, 1012}, {108, 1013},     {112, 1014}, {116, 1015},   {120, 1016},
            {124, 1017}, {128, 1018}, {132, 1019},     {136, 1020}, {140, 1021},   {144, 1022},
            {148, 1023}, {152, 17},   {156, 145},      {160, 1},    {164, 42},     {168, 9},
            {172, 300},  {176, 301},  {180, 302},      {184, 303},  {188, 304},    {192, 305},
            {196, 306},  {200, 307},  {204, 308},      {208, 309},  {212, 310},    {216, 311},
            {220, 312},  {224, 313},  {228, 314},      {232, 315},  {236, 316},    {240, 317},
            {248, 318},  {252, 319},  {256, 12345.5f}, {268, 320},  {272, 321},    {276, 322},
            {280, 323},  {284, 77}});
}

std::pair<std::string, std::string> saved_pair(const GameState& player) {
  Session save(Step::SaveGame);
  save.state() = player;
  save.run();
  // Throwing with the screen text makes a failed save fail the test at once, instead of comparing
  // files the save never wrote.
  if (save.text().find("game saved!") == std::string::npos) {
    throw std::runtime_error("the save did not go through: " + save.text());
  }
  return {read_file(save.folder() / player.save_file_a),
          read_file(save.folder() / player.save_file_b)};
}

void put_file(const std::filesystem::path& folder, std::string_view name, std::string_view bytes) {
  write_file(folder / std::string(name), bytes);
}

}  // namespace kestrel::testing
