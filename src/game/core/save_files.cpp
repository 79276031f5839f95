// SaveGame and LoadGame: one sequence over both halves of the save, run
// either way, so that every field is read back from where it was written.
#include <cstdint>
#include <string>

#include "game/core/core_steps.h"
#include "game/core/save_layout.h"

namespace kestrel {

namespace {

struct Writer {
  Console& con;
  void text(std::string& line) { con.write_line(kTextFile, line); }
  void value(std::int64_t at, float& value) { con.write_float_at(kBinaryFile, at, value); }
};

struct Reader {
  Console& con;
  // A whole line, so that a name with a comma, a leading double quote or outer
  // blanks comes back as it was written.
  void text(std::string& line) { con.read_whole_line(kTextFile, line); }
  void value(std::int64_t at, float& value) { con.read_float_at(kBinaryFile, at, value); }
};

// Everything the pair holds, in the order of the file steps. The lines must
// come in the order they were written; the singles could come in any order,
// but a save cut short leaves what this order has reached.
template <typename Transfer>
void transfer(GameState& st, Transfer& io) {
  using namespace save_at;
  io.value(kPlayerLevel, st.player_level);
  io.value(kPlayerMaxHp, st.player_max_hp);
  io.value(kPlayerHp, st.player_hp);
  io.value(kPlayerMaxMp, st.player_max_mp);
  io.value(kPlayerMp, st.player_mp);
  io.value(kPlayerDp, st.player_dp);
  io.value(kGold, st.gold);
  io.text(st.armor_name);
  io.value(kArmorBonus, st.armor_bonus);
  for (int n = 0; n < kSpellSlots; ++n) {
    SpellSlot& spell = st.spells[n];
    io.text(spell.name);
    io.text(spell.type_code);
    io.text(spell.type_name);
    io.value(spell_power(n), spell.power);
    io.value(spell_cost(n), spell.cost);
  }
  for (int i = 0; i < kPortalSlots; ++i) {
    io.text(st.slots[i].name);
    io.text(st.slots[i].code);
    io.value(slot_value(i), st.slots[i].value);
  }
  io.value(kBlessings, st.blessings);
  io.value(kPlayerAp, st.player_ap);
  io.value(kShopDemolished, st.shop_demolished);
  io.value(kShopRebuildCount, st.shop_rebuild_count);
  io.value(kPlayerStatusTurns, st.player_status_turns);
  for (int i = 0; i < kPortalSlots; ++i) io.value(kSlotWear[i], st.slots[i].wear);
  io.value(kArmorWear, st.armor_wear);
  io.text(st.player_status);
}

// One piece of file work: a save replaces both halves, or neither when a
// step failed. A load goes on with the piece that the start screen's look
// began.
template <typename Transfer>
void run_pair(Game& game, FileMode text_mode, Transfer io) {
  Console& con = game.con;
  con.begin_file_work();
  con.open_file(game.st.save_file_a, text_mode, kTextFile);
  con.open_file(game.st.save_file_b, FileMode::Binary, kBinaryFile);
  transfer(game.st, io);
  con.close_file(kTextFile);
  con.close_file(kBinaryFile);
  con.end_file_work();
}

}  // namespace

Step save_game(Game& game) {
  const std::uint64_t errors_before = game.con.errors_raised();
  run_pair(game, FileMode::Output, Writer{game.con});
  // A save that hit an error box is not reported as saved.
  if (game.con.errors_raised() != errors_before) return Step::MainScreen;
  return print_and_wait(game, "game saved!", 3, Step::MainScreen);
}

Step load_game(Game& game) {
  run_pair(game, FileMode::Input, Reader{game.con});
  return Step::MainScreen;
}

}  // namespace kestrel
