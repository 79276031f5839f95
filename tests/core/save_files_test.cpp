#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/core_fixture.h"
#include "game/core/core_steps.h"
#include "support/headless.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::Session;
using testing::ShownError;

void name_pair(GameState& st, const std::string& name) {
  st.save_player_name = name;
  st.save_file_a = name + " zqt save a.dat";
  st.save_file_b = name + " zqt save b.dat";
}

// Loads "hero" over a player who holds a value in every saved variable, and
// keeps what the load left.
struct LoadHero {
  GameState loaded;
  Session session{[this](Game& g) {
    g.st = testing::full_player();
    name_pair(g.st, "hero");
    load_game(g);
    loaded = g.st;
  }};
};

std::string text_half(const Session& s, const std::string& name) {
  return testing::read_file(s.folder() / (name + " zqt save a.dat"));
}
std::string binary_half(const Session& s, const std::string& name) {
  return testing::read_file(s.folder() / (name + " zqt save b.dat"));
}

TEST(SaveGame, WritesBothHalvesByteForByte) {
  Session s(Step::MainScreen);
  s.state() = testing::full_player();
  s.state().shop_rebuild_count = 41;  // the main screen's draw counts one more
  name_pair(s.state(), "hero");
  s.press("8").run();
  EXPECT_EQ(s.row(20).substr(0, 12), "game saved! ");
  EXPECT_EQ(text_half(s, "hero"), testing::full_text_half());
  EXPECT_EQ(binary_half(s, "hero"), testing::full_binary_half());
  s.let_pause_run_out().run();
  EXPECT_DOUBLE_EQ(s.waited(), 3);
  EXPECT_EQ(s.row(20), std::string(80, ' '));
  EXPECT_TRUE(s.errors().empty());
}

TEST(SaveGame, KeepsTheBinaryHalfsOtherBytesAndEmptiesTheTextHalf) {
  Session s(Step::MainScreen);
  s.state() = testing::full_player();
  s.state().shop_rebuild_count = 41;
  name_pair(s.state(), "hero");
  // A longer binary half with bytes in the gaps, and a longer text half.
  std::string old_binary(300, '\x5a');
  testing::put_file(s.folder(), "hero zqt save b.dat", old_binary);
  testing::put_file(s.folder(), "hero zqt save a.dat", std::string(5000, 'x'));
  s.press("8").run();

  std::string expected = testing::full_binary_half() + old_binary.substr(287);
  for (int at : {1, 2, 3, 244, 245, 246, 247, 260, 261, 262, 263, 264, 265, 266, 267}) {
    expected[at - 1] = '\x5a';
  }
  EXPECT_EQ(binary_half(s, "hero"), expected);
  EXPECT_EQ(text_half(s, "hero"), testing::full_text_half());
}

// A pair with second names elsewhere (a backup made with `ln`) loads and
// saves like any other, and the backup keeps the pair as it was.
TEST(SaveGame, APairWithSecondNamesElsewhereIsSavedAndTheBackupKeepsTheOldPair) {
  testing::TempFolder backup;
  testing::put_file(backup.path(), "hero zqt save a.dat", testing::full_text_half());
  testing::put_file(backup.path(), "hero zqt save b.dat", testing::full_binary_half());
  Session s;
  for (const char* half : {"hero zqt save a.dat", "hero zqt save b.dat"}) {
    fs::create_hard_link(backup.path() / half, s.folder() / half);
  }
  s.type("hero").run();
  ASSERT_EQ(s.state().gold, testing::full_player().gold);
  s.state().gold += 10;  // as a purchase would have it
  s.press("8").run();
  EXPECT_EQ(s.row(20).substr(0, 12), "game saved! ");
  EXPECT_TRUE(s.errors().empty());
  const auto [text, binary] = testing::saved_pair(s.state());
  EXPECT_EQ(text_half(s, "hero"), text);
  EXPECT_EQ(binary_half(s, "hero"), binary);
  EXPECT_EQ(testing::read_file(backup.path() / "hero zqt save a.dat"), testing::full_text_half());
  EXPECT_EQ(testing::read_file(backup.path() / "hero zqt save b.dat"), testing::full_binary_half());
}

// A sparse binary half stays sparse: a save writes its singles, not the
// whole length of the file.
TEST(SaveGame, ASparseBinaryHalfStaysSparse) {
  constexpr std::uintmax_t kLength = std::uintmax_t{2} << 30;
  Session s(Step::MainScreen);
  s.state() = testing::full_player();
  s.state().shop_rebuild_count = 41;
  name_pair(s.state(), "hero");
  testing::put_file(s.folder(), "hero zqt save b.dat", testing::full_binary_half());
  fs::resize_file(s.folder() / "hero zqt save b.dat", kLength);
  s.press("8").run();
  EXPECT_EQ(s.row(20).substr(0, 12), "game saved! ");
  const fs::path binary = s.folder() / "hero zqt save b.dat";
  EXPECT_EQ(fs::file_size(binary), kLength);
  struct stat info {};
  ASSERT_EQ(::stat(binary.c_str(), &info), 0);
  EXPECT_LT(info.st_blocks * 512, 1 << 20);
  std::ifstream in(binary, std::ios::binary);
  std::string start(287, '\0');
  in.read(start.data(), 287);
  EXPECT_EQ(start, testing::full_binary_half());
}

// Load, then save under another name: the copy is the pair read, so every
// variable came back.
TEST(LoadGame, ReadsBackEveryVariableOfThePair) {
  Session s([](Game& g) {
    name_pair(g.st, "hero");
    load_game(g);
    name_pair(g.st, "copy");
    save_game(g);
  });
  testing::put_file(s.folder(), "hero zqt save a.dat", testing::full_text_half());
  testing::put_file(s.folder(), "hero zqt save b.dat", testing::full_binary_half());
  GameState& st = s.state();
  st.continues = 12;
  st.score = 0;
  st.win_streak = 4;
  st.enemy_status = "sle";
  st.enemy_name = "orc";
  st.new_spell_type_code = "con";
  st.item_name = "potion";
  st.shop_incense_lit = 1;
  st.high_scores[0] = {"ace", 900};
  s.let_pause_run_out().run();

  EXPECT_TRUE(s.stopped());
  EXPECT_TRUE(s.errors().empty());
  EXPECT_EQ(text_half(s, "copy"), testing::full_text_half());
  EXPECT_EQ(binary_half(s, "copy"), testing::full_binary_half());
  // What the pair does not hold stays as it was.
  EXPECT_EQ(st.continues, 12);
  EXPECT_EQ(st.score, 0);
  EXPECT_EQ(st.win_streak, 4);
  EXPECT_EQ(st.enemy_status, "sle");
  EXPECT_EQ(st.enemy_name, "orc");
  EXPECT_EQ(st.new_spell_type_code, "con");
  EXPECT_EQ(st.item_name, "potion");
  EXPECT_EQ(st.shop_incense_lit, 1);
  EXPECT_EQ(st.high_scores[0].name, "ace");
}

TEST(SaveFiles, OddSpellNamesSurviveWhole) {
  const std::string names[] = {
      "\"a,b\"",        // a comma inside the player's own quotes
      "\"half",         // a leading double quote
      "one,two,three",  // commas
      " x ",            // outer blanks
      "\tlead\t",       // outer tabs
      "a\tb",           // an inner tab
      "   ",            // blanks only
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    GameState loaded;
    Session s([&](Game& g) {
      g.st = testing::full_player();
      g.st.spells[1].name = name;
      name_pair(g.st, "odd");
      save_game(g);
      g.st = GameState{};
      name_pair(g.st, "odd");
      load_game(g);
      loaded = g.st;
    });
    s.let_pause_run_out().run();
    EXPECT_TRUE(s.errors().empty());
    // The line holds the name exactly, and every later line stays in place.
    std::string expected = testing::full_text_half();
    expected.replace(expected.find("mend\r\n"), 4, name);
    EXPECT_EQ(text_half(s, "odd"), expected);
    EXPECT_EQ(loaded.spells[1].name, name);
    EXPECT_EQ(loaded.spells[1].type_name, "healing");
    EXPECT_EQ(loaded.spells[2].name, "doze");
    EXPECT_EQ(loaded.slots[23].name, "good b");
    EXPECT_EQ(loaded.player_status, "poi");
  }
}

TEST(LoadGame, ShortTextHalfEmptiesTheMissingLinesThroughErrorBoxes) {
  LoadHero hero;
  Session& s = hero.session;
  const GameState& loaded = hero.loaded;
  // Ten lines: the armour and the three spells; the portal and the status
  // are missing.
  std::string text = testing::full_text_half();
  std::size_t end = 0;
  for (int line = 0; line < 10; ++line) end = text.find("\r\n", end) + 2;
  testing::put_file(s.folder(), "hero zqt save a.dat", text.substr(0, end));
  testing::put_file(s.folder(), "hero zqt save b.dat", testing::full_binary_half());
  s.run();

  EXPECT_TRUE(s.stopped());
  const std::vector<ShownError> expected(49, ShownError{62, "Input past end of file"});
  EXPECT_EQ(s.errors(), expected);
  EXPECT_EQ(loaded.spells[2].type_name, "put to sleep");
  for (const PortalSlot& slot : loaded.slots) {
    EXPECT_EQ(slot.name, "");
    EXPECT_EQ(slot.code, "");
  }
  EXPECT_EQ(loaded.player_status, "");
  EXPECT_EQ(loaded.slots[23].value, 1023);
  EXPECT_EQ(loaded.armor_wear, 77);
}

// A half that cannot be opened leaves every variable it holds as it was,
// through the error boxes of each of its steps; the other half is read as
// usual.
TEST(LoadGame, AHalfThatCannotBeOpenedLeavesItsVariablesAsTheyWere) {
  const GameState before = testing::full_player();
  struct Case {
    const char* what;
    bool text_half_blocked;
  };
  for (const Case c : {Case{"binary half is a folder", false}, Case{"text half is a pipe", true}}) {
    SCOPED_TRACE(c.what);
    LoadHero hero;
    Session& s = hero.session;
    const GameState& loaded = hero.loaded;
    const fs::path text = s.folder() / "hero zqt save a.dat";
    const fs::path binary = s.folder() / "hero zqt save b.dat";
    if (c.text_half_blocked) {
      ASSERT_EQ(::mkfifo(text.c_str(), 0644), 0);
      testing::put_file(s.folder(), binary.filename().string(), testing::new_game_binary_half());
    } else {
      std::string empty_lines;
      for (int line = 0; line < 59; ++line) empty_lines += "\r\n";
      testing::put_file(s.folder(), text.filename().string(), empty_lines);
      fs::create_directory(binary);
    }
    s.run();
    ASSERT_FALSE(s.errors().empty());
    EXPECT_EQ(s.errors().front(), (ShownError{75, "Path/File access error"}));
    // What the blocked half holds is kept; the other half is loaded.
    const GameState& from_text = c.text_half_blocked ? before : GameState{};
    EXPECT_EQ(loaded.armor_name, from_text.armor_name);
    EXPECT_EQ(loaded.spells[1].name, from_text.spells[1].name);
    EXPECT_EQ(loaded.slots[23].code, from_text.slots[23].code);
    EXPECT_EQ(loaded.player_status, from_text.player_status);
    EXPECT_EQ(loaded.player_level, c.text_half_blocked ? 0 : before.player_level);
    EXPECT_EQ(loaded.player_max_hp, c.text_half_blocked ? 500 : before.player_max_hp);
    EXPECT_EQ(loaded.gold, c.text_half_blocked ? 900 : before.gold);
    EXPECT_EQ(loaded.spells[2].cost, c.text_half_blocked ? 0 : before.spells[2].cost);
    EXPECT_EQ(loaded.blessings, c.text_half_blocked ? 0 : before.blessings);
    EXPECT_EQ(loaded.armor_wear, c.text_half_blocked ? 0 : before.armor_wear);
  }
}

TEST(LoadGame, LinesAfterTheLastAreNeverRead) {
  const std::size_t text_size = testing::full_text_half().size();
  LoadHero hero;
  Session& s = hero.session;
  const GameState& loaded = hero.loaded;
  testing::put_file(s.folder(), "hero zqt save a.dat",
                    std::string(testing::full_text_half()).replace(text_size - 5, 3, "con") +
                        testing::crlf_lines({"sle", "extra"}));
  testing::put_file(s.folder(), "hero zqt save b.dat", testing::full_binary_half());
  s.run();
  EXPECT_TRUE(s.errors().empty());
  EXPECT_EQ(loaded.player_status, "con");
  EXPECT_EQ(loaded.slots[23].code, "cb");
}

TEST(LoadGame, MissingOrShortBinaryHalfReadsZeroPastItsEnd) {
  struct Case {
    const char* what;
    bool present;
    std::size_t size;
  };
  for (const Case c : {Case{"missing", false, 0}, Case{"cut inside gold", true, 258}}) {
    SCOPED_TRACE(c.what);
    LoadHero hero;
    Session& s = hero.session;
    const GameState& loaded = hero.loaded;
    testing::put_file(s.folder(), "hero zqt save a.dat", testing::full_text_half());
    if (c.present) {
      testing::put_file(s.folder(), "hero zqt save b.dat",
                        testing::full_binary_half().substr(0, c.size));
    }
    s.run();
    EXPECT_TRUE(s.errors().empty());
    EXPECT_EQ(fs::file_size(s.folder() / "hero zqt save b.dat"), c.size);
    EXPECT_EQ(loaded.player_level, c.present ? 7 : 0);
    EXPECT_EQ(loaded.slots[19].wear, c.present ? 319 : 0);  // z, at 252
    EXPECT_EQ(loaded.slots[20].wear, 0);                    // x, at 268
    EXPECT_EQ(loaded.armor_wear, 0);
    // Gold lies across the cut: its fourth byte reads as zero.
    const float cut_gold =
        std::bit_cast<float>(std::bit_cast<std::uint32_t>(12345.5f) & 0x00FFFFFFu);
    EXPECT_EQ(loaded.gold, c.present ? cut_gold : 0);
    EXPECT_EQ(loaded.armor_name, "chain mail");
  }
}

}  // namespace
}  // namespace kestrel
