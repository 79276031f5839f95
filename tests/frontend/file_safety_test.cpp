// The player's files against what a hostile folder or a second program can do
// to them, on the real program in tmux: links, pipes and devices in a file's
// place, two programs saving one name at once, and a program killed in the
// middle of a save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child_process.h"
#include "core/core_fixture.h"
#include "support/headless.h"
#include "tmux_session.h"

namespace kestrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kSaveA = "p zqt save a.dat";
const std::string kSaveB = "p zqt save b.dat";

// Copies of the program, each in a window of one tmux server, all in one
// folder; a second folder beside it stands for the rest of the disk.
class Programs {
 public:
  Programs() { fs::copy_file(tested_program(), folder() / "kestrel"); }
  ~Programs() {
    tmux({"kill-server"}, false);
    // A program that outlived its terminal must not outlive the test.
    for (pid_t pid : running()) ::kill(pid, SIGKILL);
  }
  Programs(const Programs&) = delete;
  Programs& operator=(const Programs&) = delete;

  const fs::path& folder() const { return folder_.path(); }
  const fs::path& outside() const { return outside_.path(); }

  // Starts a copy in the next window, run by `wrapper` when one is given.
  int start(const std::string& wrapper = "") {
    const int window = windows_++;
    const std::string command = "cd '" + folder().string() +
                                "' && unset LC_ALL LC_CTYPE DISPLAY && export LANG=C.UTF-8 && " +
                                wrapper + " ./kestrel; echo $? > '" + exit_file(window).string() +
                                "'";
    if (window == 0) {
      // Windows stay when their program ends, and the server with them.
      tmux({"-f", "/dev/null", "new-session", "-d", "-s", "k", "-n", "w0", "-x", "80", "-y", "25",
            command, ";", "set-option", "-g", "remain-on-exit", "on"});
    } else {
      tmux({"new-window", "-d", "-t", "k", "-n", name(window), command});
      tmux({"resize-window", "-t", target(window), "-x", "80", "-y", "25"});
    }
    return window;
  }

  void type(int window, const std::string& text) {
    tmux({"send-keys", "-t", target(window), "-l", text});
  }
  void press(int window, const std::string& key) { tmux({"send-keys", "-t", target(window), key}); }
  // Texts typed as they stand, but "Enter".
  void send(int window, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
      if (key == "Enter") {
        press(window, key);
      } else {
        type(window, key);
      }
    }
  }
  // The same key to every window, at once.
  void press_everywhere(const std::string& key) {
    std::vector<std::string> args;
    for (int window = 0; window < windows_; ++window) {
      if (window > 0) args.push_back(";");
      args.insert(args.end(), {"send-keys", "-t", target(window), key});
    }
    tmux(args);
  }

  std::string screen(int window) {
    return parse_capture(tmux({"capture-pane", "-p", "-e", "-N", "-t", target(window)})).text();
  }
  // Waits until the screen holds `text`; gives the last screen.
  std::string wait_for(int window, const std::string& text, std::chrono::seconds limit = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string shown = screen(window);
    while (shown.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
      shown = screen(window);
    }
    return shown;
  }
  std::string exit_code(int window) { return wait_for_file(exit_file(window)); }

  // The files of the folder but the program.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) {
      if (entry.path().filename() != "kestrel") names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The copies of the program still running.
  std::vector<pid_t> running() const {
    std::vector<pid_t> pids;
    const fs::path program = folder() / "kestrel";
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string pid = entry.path().filename();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code error;
      if (fs::read_symlink(entry.path() / "exe", error) == program) pids.push_back(std::stoi(pid));
    }
    return pids;
  }

 private:
  static std::string name(int window) { return "w" + std::to_string(window); }
  static std::string target(int window) { return "k:" + name(window); }
  fs::path exit_file(int window) const { return notes_.path() / ("exit" + std::to_string(window)); }

  std::string tmux(std::vector<std::string> args, bool must_work = true) {
    args.insert(args.begin(), {"tmux", "-S", (notes_.path() / "tmux").string()});
    const Finished done = run_to_end(args);
    if (must_work && done.exit_code != 0) throw std::runtime_error("tmux: " + done.output);
    return done.output;
  }

  TempFolder folder_;
  TempFolder outside_;
  TempFolder notes_;
  int windows_ = 0;
};

// The pair that saving `player` as "p" gives.
std::pair<std::string, std::string> pair_as_p(GameState player) {
  player.save_file_a = kSaveA;
  player.save_file_b = kSaveB;
  return saved_pair(player);
}

// A player with a value in every variable of the pair, whose saves stay the
// same however often the main screen is drawn (the shop stands), saved as "p".
std::pair<std::string, std::string> steady_pair() {
  GameState player = full_player();
  player.shop_demolished = 0;
  return pair_as_p(player);
}

// Another such player.
std::pair<std::string, std::string> other_pair() {
  GameState other = full_player();
  other.shop_demolished = 0;
  other.gold = 4321;
  other.armor_name = "plate";
  return pair_as_p(other);
}

void put_pair(const fs::path& folder, const std::pair<std::string, std::string>& pair) {
  put_file(folder, kSaveA, pair.first);
  put_file(folder, kSaveB, pair.second);
}

std::pair<std::string, std::string> pair_in(const fs::path& folder) {
  return {read_file(folder / kSaveA), read_file(folder / kSaveB)};
}

// Loads "p" from the pair in the folder.
void load_p(Programs& programs, int window) {
  programs.wait_for(window, "enter a save player name?");
  programs.type(window, "p");
  programs.press(window, "Enter");
  ASSERT_NE(programs.wait_for(window, "9 - load a new saved game").find("0 - end game"),
            std::string::npos);
}

// A link in place of one of the game's files is never followed, however the
// game comes to the file, and a file with a second name elsewhere is not
// used: the error box shows at once, and what they lead to stays as it was.
TEST(FileSafety, LinksAreNotFollowed) {
  struct Case {
    const char* what;
    std::string file;
    bool hard_link;
    std::vector<std::string> keys;  // before the link is made: the game reaches the main screen
    std::vector<std::string> then;  // after
  };
  const Case cases[] = {
      {"a link as a new game's binary half", "fresh zqt save b.dat", false, {}, {"fresh", "Enter"}},
      {"a second name of a file elsewhere as a new game's binary half", "fresh zqt save b.dat", true,
       {}, {"fresh", "Enter"}},
      {"a link as a save's text half", "fresh zqt save a.dat", false, {"fresh", "Enter"}, {"8"}},
      {"a link as the high-score names", "high score data save a.dat", false, {"fresh", "Enter"},
       {"0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Programs programs;
    const fs::path target = programs.outside() / "x";
    const std::string contents = "not the game's: " + std::string(300, 'x') + "\n";
    put_file(programs.outside(), "x", contents);
    const int game = programs.start();
    programs.wait_for(game, "enter a save player name?");
    programs.send(game, c.keys);
    if (!c.keys.empty()) programs.wait_for(game, "0 - end game");
    const std::vector<std::string> before = programs.files();
    if (c.hard_link) {
      fs::create_hard_link(target, programs.folder() / c.file);
    } else {
      fs::create_symlink(target, programs.folder() / c.file);
    }
    programs.send(game, c.then);
    const std::string shown = programs.wait_for(game, "Unhandled Error #75");
    EXPECT_NE(shown.find("Path/File access error"), std::string::npos) << shown;
    programs.press(game, "C-c");
    EXPECT_EQ(programs.exit_code(game), "0\n");
    EXPECT_EQ(read_file(target), contents);
    std::vector<std::string> after = before;
    after.push_back(c.file);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(programs.files(), after);
  }
}

// A pipe or a device in place of one of the game's files never holds the
// game up: the error box shows at once, and a close request ends the program.
TEST(FileSafety, PipesAndDevicesNeverHoldTheGameUp) {
  struct Case {
    const char* what;
    std::string file;
    bool pipe;  // else a link to /dev/zero
    std::vector<std::string> keys;
    int close_signal;  // 0: Ctrl+C
  };
  const Case cases[] = {
      {"a pipe as the text half", "p zqt save a.dat", true, {"p", "Enter"}, 0},
      {"a pipe as the high-score names", "high score data save a.dat", true,
       {"p", "Enter", "0"}, SIGTERM},
      {"an endless device as the text half", "p zqt save a.dat", false, {"p", "Enter"}, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Programs programs;
    if (c.pipe) {
      ASSERT_EQ(::mkfifo((programs.folder() / c.file).c_str(), 0644), 0);
    } else {
      fs::create_symlink("/dev/zero", programs.folder() / c.file);
    }
    const int game = programs.start();
    programs.wait_for(game, "enter a save player name?");
    programs.send(game, c.keys);
    const std::string shown = programs.wait_for(game, "Unhandled Error #75", 5s);
    ASSERT_NE(shown.find("Unhandled Error #75"), std::string::npos) << shown;
    if (c.close_signal == 0) {
      programs.press(game, "C-c");
    } else {
      for (pid_t pid : programs.running()) ::kill(pid, c.close_signal);
    }
    EXPECT_EQ(programs.exit_code(game), "0\n");
  }
}

// Two programs save one name at the same moment, again and again: the pair
// is always the whole save of one of them, never a mix of the two.
TEST(FileSafety, TwoProgramsSavingOneNameLeaveOneWholePair) {
  const auto first_pair = steady_pair();
  const auto second_pair = other_pair();
  Programs programs;
  put_pair(programs.folder(), first_pair);
  const int first = programs.start();
  load_p(programs, first);
  put_pair(programs.folder(), second_pair);
  const int second = programs.start();
  load_p(programs, second);

  const int folder_fd = ::open(programs.folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder_fd, 0);
  for (int round = 0; round < 30; ++round) {
    programs.press_everywhere("8");
    std::this_thread::sleep_for(30ms);
    // Read as a program would: under the folder's lock.
    ::flock(folder_fd, LOCK_EX);
    const auto pair = pair_in(programs.folder());
    ::flock(folder_fd, LOCK_UN);
    ASSERT_TRUE(pair == first_pair || pair == second_pair)
        << "round " << round;
  }
  ::close(folder_fd);
  EXPECT_NE(programs.wait_for(first, "game saved!").find("game saved!"), std::string::npos);
  EXPECT_NE(programs.wait_for(second, "game saved!").find("game saved!"), std::string::npos);
  programs.press_everywhere("C-c");
  EXPECT_EQ(programs.exit_code(first), "0\n");
  EXPECT_EQ(programs.exit_code(second), "0\n");
  EXPECT_EQ(programs.files(), (std::vector<std::string>{kSaveA, kSaveB}));
}

// A program killed at a chosen point of a save (strace sends the kill as the
// chosen system call begins): each half is wholly the old one or wholly the
// new one, and the next program to start leaves nothing else in the folder.
TEST(FileSafety, AProgramKilledDuringASaveLeavesEachHalfOldOrNew) {
  struct Case {
    const char* what;
    const char* calls;
    int when;
  };
  const Case cases[] = {
      {"at the first write of the binary half", "pwrite64", 1},
      {"half-way through the binary half", "pwrite64", 30},
      {"as the new text half goes to the disk", "fsync,fdatasync", 1},
      {"as the new binary half goes to the disk", "fsync,fdatasync", 2},
      {"as the text half is replaced", "rename,renameat,renameat2", 1},
      {"as the binary half is replaced", "rename,renameat,renameat2", 2},
  };
  const auto new_pair = steady_pair();
  const auto old_pair = other_pair();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Programs programs;
    put_pair(programs.folder(), new_pair);
    const int killed = programs.start("strace -f -qq -o /dev/null -e trace=" + std::string(c.calls) +
                                      " -e inject=" + c.calls +
                                      ":signal=KILL:when=" + std::to_string(c.when));
    load_p(programs, killed);
    put_pair(programs.folder(), old_pair);
    programs.press(killed, "8");
    EXPECT_EQ(programs.exit_code(killed), "137\n");
    const auto [text, binary] = pair_in(programs.folder());
    EXPECT_TRUE(text == old_pair.first || text == new_pair.first);
    EXPECT_TRUE(binary == old_pair.second || binary == new_pair.second);

    const int next = programs.start();
    programs.wait_for(next, "enter a save player name?");
    EXPECT_EQ(programs.files(), (std::vector<std::string>{kSaveA, kSaveB}));
    programs.press(next, "C-c");
    EXPECT_EQ(programs.exit_code(next), "0\n");
  }
}

}  // namespace
}  // namespace kestrel::testing
