// Bad files, bad names and a program closed half-way: each gets the error box
// or reads as the game says, the game goes on after Yes, and nothing outside
// the program's folder is written.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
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

// The names in a folder, with those in the game's work folder inside it
// (which is left out when it is empty).
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name == ".kestrel-work" && entry.is_directory()) {
      for (const auto& work : fs::directory_iterator(entry.path())) {
        names.push_back(name + "/" + work.path().filename().string());
      }
    } else {
      names.push_back(name);
    }
  }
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

GameState player_saving_as_p() {
  GameState player = testing::full_player();
  player.save_file_a = "p zqt save a.dat";
  player.save_file_b = "p zqt save b.dat";
  player.player_hp = 1;
  player.gold = 2;
  player.spells[1] = {"zap", "att", "attacking", 700, 40};
  player.slots[23] = {"BOMB", "ew", 1700, 0};
  player.player_status = "con";
  // A text half that needs more room than the old one.
  player.armor_name = std::string(5000, 'A');
  return player;
}

// A close request at every point of a save: one that comes before the save
// is committed throws it away, which leaves the old pair; one that comes
// after leaves the new pair, whole, with or without its message.
TEST(Faults, AProgramClosedDuringASaveLeavesTheOldPairOrTheNewOne) {
  const GameState player = player_saving_as_p();
  const std::string old_text = testing::full_text_half();
  const std::string old_binary = testing::full_binary_half();
  const auto [new_text, new_binary] = testing::saved_pair(player);

  int old_whole = 0, new_unreported = 0;
  for (std::uint64_t after = 1;; ++after) {
    Session s(Step::SaveGame);
    s.state() = player;
    put_file(s.folder(), player.save_file_a, old_text);
    put_file(s.folder(), player.save_file_b, old_binary);
    s.stop_after(after);
    s.run();
    if (!s.stopped()) break;  // the save and its message got through before the stop
    ASSERT_EQ(s.exit_code(), 0);
    const std::string text = read_file(s.folder() / player.save_file_a);
    const std::string binary = read_file(s.folder() / player.save_file_b);
    const bool reported = s.text().find("game saved!") != std::string::npos;
    if (text == new_text) {
      new_unreported += reported ? 0 : 1;
      ASSERT_EQ(binary, new_binary) << "stopped after " << after;
    } else {
      ++old_whole;
      ASSERT_EQ(text, old_text) << "stopped after " << after;
      ASSERT_EQ(binary, old_binary) << "stopped after " << after;
      ASSERT_FALSE(reported) << "stopped after " << after;
    }
    ASSERT_EQ(names_in(s.folder()), (std::vector<std::string>{player.save_file_a, player.save_file_b}))
        << "stopped after " << after;
  }
  EXPECT_GT(old_whole, 100);
  EXPECT_GT(new_unreported, 0);
}

// Refuses writes that would make a file larger than a limit, as a full disk
// does: writes past it fail with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_signal_)(int) = SIG_DFL;
};

// A small file system of its own, for as long as this lives, where new
// temporary folders are made. Only root can make one.
class SmallDisk {
 public:
  SmallDisk() {
    if (::geteuid() != 0) return;
    if (::mount("kestrel-test", mount_point_.path().c_str(), "tmpfs", 0, "size=64k") != 0) return;
    mounted_ = true;
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir) old_tmpdir_ = tmpdir;
    ::setenv("TMPDIR", mount_point_.path().c_str(), 1);
  }
  ~SmallDisk() {
    if (!mounted_) return;
    if (old_tmpdir_) {
      ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    ::umount2(mount_point_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Takes every free block.
  void fill() const {
    std::ofstream filler(mount_point_.path() / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
  }

 private:
  testing::TempFolder mount_point_;
  bool mounted_ = false;
  std::optional<std::string> old_tmpdir_;
};

// A save that runs out of room, on a full disk or at a chosen write: every
// error box shows "Disk full" (61), no "game saved!", and the old pair stays
// as it was, with nothing else left in the folder.
TEST(Faults, ASaveThatRunsOutOfRoomKeepsTheOldPair) {
  struct Case {
    const char* what;
    rlim_t size_limit;  // 0: a disk with no free block
  };
  const Case cases[] = {
      {"a full disk", 0},
      {"no file may grow at all", 1},
      {"the text half cut after 3000 bytes", 3000},
  };
  const GameState player = player_saving_as_p();
  const std::string old_text = testing::full_text_half();
  const std::string old_binary = testing::full_binary_half();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmallDisk disk;
    if (c.size_limit == 0 && !disk.mounted()) {
      std::printf("skipped: %s needs root to mount a small file system\n", c.what);
      continue;
    }
    Session s(Step::MainScreen);
    s.state() = player;
    put_file(s.folder(), player.save_file_a, old_text);
    put_file(s.folder(), player.save_file_b, old_binary);
    s.run();
    {
      if (c.size_limit == 0) disk.fill();
      std::optional<FileSizeLimit> limit;
      if (c.size_limit > 0) limit.emplace(c.size_limit - 1);
      s.press("8").run();
    }
    // Each different box once, in the order first shown.
    std::vector<testing::ShownError> boxes;
    for (const testing::ShownError& shown : s.errors()) {
      if (std::find(boxes.begin(), boxes.end(), shown) == boxes.end()) boxes.push_back(shown);
    }
    EXPECT_EQ(boxes, (std::vector<testing::ShownError>{{61, "Disk full"}}));
    EXPECT_EQ(s.text().find("game saved!"), std::string::npos);
    EXPECT_EQ(read_file(s.folder() / player.save_file_a), old_text);
    EXPECT_EQ(read_file(s.folder() / player.save_file_b), old_binary);
    EXPECT_EQ(names_in(s.folder()), (std::vector<std::string>{player.save_file_a, player.save_file_b}));
    s.close();
  }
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
