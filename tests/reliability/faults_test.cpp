// Bad files, bad names and a program closed half-way: each gets the error box
// or reads as the game says, the game goes on after Yes, and nothing outside
// the program's folder is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "support/headless.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::crlf_lines;
using testing::put_file;
using testing::read_file;
using testing::Session;

// Makes a folder refuse new files. Root ignores permission bits, so as root
// the folder is made immutable instead; false when neither works here.
bool make_read_only(const fs::path& folder) {
  if (::geteuid() != 0) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    return true;
  }
  return std::system(("chattr +i '" + folder.string() + "' 2>/dev/null").c_str()) == 0;
}

void make_writable(const fs::path& folder) {
  if (::geteuid() == 0) {
    [[maybe_unused]] int ignored =
        std::system(("chattr -i '" + folder.string() + "' 2>/dev/null").c_str());
  }
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A new game under a bad name or in a bad folder, then a save: every failing
// file step shows the error box, Yes goes on, and the save is not reported.
TEST(Faults, BadFoldersAndNamesGetTheErrorBoxAndTheGameGoesOn) {
  struct Case {
    const char* name;
    std::string save_name;
    std::function<bool(const fs::path&)> prepare;  // false: cannot be set up here
    int first_error;
  };
  const std::vector<Case> cases = {
      {"read-only program folder", "p", make_read_only, 70},
      {"text half is a folder", "p",
       [](const fs::path& f) { return fs::create_directory(f / "p zqt save a.dat"); }, 75},
      {"binary half is a folder", "p",
       [](const fs::path& f) { return fs::create_directory(f / "p zqt save b.dat"); }, 75},
      {"name of 255 characters", std::string(255, 'n'), nullptr, 64},
      {"name with a path separator", "../p", nullptr, 64},
      {"name that is an absolute path", "/tmp/kestrel-p", nullptr, 64},
  };
  for (const Case& c : cases) {
    Session s;
    if (c.prepare && !c.prepare(s.folder())) {
      std::printf("skipped: %s cannot be set up here\n", c.name);
      continue;
    }
    const std::vector<std::string> before = names_in(s.folder());
    s.type(c.save_name).run();
    EXPECT_FALSE(s.stopped()) << c.name;
    EXPECT_EQ(s.state().player_max_hp, 500.0f) << c.name;  // the new game is set all the same
    EXPECT_EQ(s.row(1).substr(0, 26), " 12 continues left |score:") << c.name;

    s.press("8").run();
    EXPECT_EQ(s.text().find("game saved!"), std::string::npos) << c.name;
    EXPECT_EQ(s.row(1).substr(0, 26), " 12 continues left |score:") << c.name;
    EXPECT_FALSE(s.stopped()) << c.name;
    ASSERT_FALSE(s.errors().empty()) << c.name;
    EXPECT_EQ(s.errors().front().number, c.first_error) << c.name;
    if (c.prepare) make_writable(s.folder());
    if (c.name == std::string("read-only program folder")) {
      EXPECT_EQ(names_in(s.folder()), before) << c.name;
    }
    EXPECT_FALSE(fs::exists(s.folder().parent_path() / "p zqt save a.dat")) << c.name;
    EXPECT_FALSE(fs::exists(s.folder().parent_path() / "p zqt save b.dat")) << c.name;
    EXPECT_FALSE(fs::exists("/tmp/kestrel-p zqt save b.dat")) << c.name;
  }
}

TEST(Faults, ShortHighScoreFilesReadAsFarAsTheyGo) {
  Session s(Step::HighScoreUpdate);
  put_file(s.folder(), "high score data save a.dat", "ann\r\nbob\r\n");
  put_file(s.folder(), "high score data save b.dat", std::string("\0\0\0\0\0", 5));
  s.run();
  EXPECT_EQ(s.errors(), std::vector<testing::ShownError>(6, {62, "Input past end of file"}));
  EXPECT_EQ(s.row(2).substr(0, 9), "1st:ann |");
  EXPECT_EQ(s.row(3).substr(0, 9), "2nd:bob |");
  EXPECT_EQ(s.row(4).substr(0, 9), "3rd: |Sco");
  EXPECT_EQ(read_file(s.folder() / "high score data save a.dat"),
            crlf_lines({"ann", "bob", "", "", "", "", "", ""}));
  EXPECT_EQ(read_file(s.folder() / "high score data save b.dat").size(), 35u);
}

// A close request at every point of a save: the text half holds the old text
// or the new lines written so far, and every single of the binary half holds either its
// old or its new value.
TEST(Faults, AProgramClosedDuringASaveLeavesOldOrNewOfEachPart) {
  GameState old_player = testing::full_player();
  old_player.save_file_a = "p zqt save a.dat";
  old_player.save_file_b = "p zqt save b.dat";
  GameState new_player = old_player;
  new_player.player_hp = 1;
  new_player.gold = 2;
  new_player.armor_name = "SUPER ARMOR";
  new_player.spells[1] = {"zap", "att", "attacking", 700, 40};
  new_player.slots[23] = {"BOMB", "ew", 1700, 0};
  new_player.player_status = "con";

  const std::string old_text = testing::full_text_half();
  const std::string old_binary = testing::full_binary_half();
  std::string new_text, new_binary;
  {
    Session whole(Step::SaveGame);
    whole.state() = new_player;
    put_file(whole.folder(), old_player.save_file_a, old_text);
    put_file(whole.folder(), old_player.save_file_b, old_binary);
    whole.run();
    ASSERT_NE(whole.text().find("game saved!"), std::string::npos);
    new_text = read_file(whole.folder() / new_player.save_file_a);
    new_binary = read_file(whole.folder() / new_player.save_file_b);
  }
  ASSERT_EQ(new_binary.size(), old_binary.size());

  int cut_points = 0;
  for (std::uint64_t after = 1;; ++after) {
    Session s(Step::SaveGame);
    s.state() = new_player;
    put_file(s.folder(), old_player.save_file_a, old_text);
    put_file(s.folder(), old_player.save_file_b, old_binary);
    s.console().stop_after(after);
    s.run();
    if (!s.stopped()) break;  // the save got through before the stop
    ++cut_points;
    ASSERT_EQ(s.exit_code(), 0);
    const std::string text = read_file(s.folder() / new_player.save_file_a);
    const std::string binary = read_file(s.folder() / new_player.save_file_b);
    // Before the text half is opened it is the old one; once opened, it holds
    // the new lines written so far, each whole.
    if (text != old_text) {
      ASSERT_EQ(new_text.compare(0, text.size(), text), 0) << "stopped after " << after;
      ASSERT_TRUE(text.empty() || text.ends_with("\r\n")) << "stopped after " << after;
    }
    ASSERT_EQ(binary.size(), old_binary.size()) << "stopped after " << after;
    for (std::size_t at = 0; at < binary.size(); at += 4) {
      const std::string part = binary.substr(at, 4);
      ASSERT_TRUE(part == old_binary.substr(at, 4) || part == new_binary.substr(at, 4))
          << "stopped after " << after << ", byte " << at + 1;
    }
  }
  EXPECT_GT(cut_points, 100);
}

TEST(Faults, AProgramClosedDuringABattlePauseWritesNothing) {
  Session s(Step::MainScreen);
  s.state() = testing::full_player();
  s.state().player_status = "";
  s.state().player_level = 0;
  s.state().save_file_a = "p zqt save a.dat";
  s.state().save_file_b = "p zqt save b.dat";
  put_file(s.folder(), s.state().save_file_a, testing::full_text_half());
  put_file(s.folder(), s.state().save_file_b, testing::full_binary_half());
  s.press("51").run();  // layer 1
  ASSERT_TRUE(s.row(1).starts_with("enemy demon: "));
  s.press("6").run();  // escape from layer 1 always works: "got away safely!" and its pause
  ASSERT_TRUE(s.in_pause());
  s.close();
  EXPECT_TRUE(s.stopped());
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_EQ(read_file(s.folder() / s.state().save_file_a), testing::full_text_half());
  EXPECT_EQ(read_file(s.folder() / s.state().save_file_b), testing::full_binary_half());
  EXPECT_EQ(names_in(s.folder()).size(), 2u);
}

}  // namespace
}  // namespace kestrel
