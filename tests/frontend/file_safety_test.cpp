// The player's files against what a hostile folder or a second program can do
// to them, on the real program in tmux: links, pipes and devices in a file's
// place, two programs saving one name at once, and a program killed in the
// middle of a save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "child_process.h"
#include "core/core_fixture.h"
#include "support/headless.h"
#include "support/leftovers.h"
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
  Programs() {
    leftovers().watch_tmux_server(socket());
    fs::copy_file(tested_program(), folder() / "kestrel");
  }
  ~Programs() {
    tmux({"kill-server"}, false);
    leftovers().forget_tmux_server(socket());
    // A program that outlived its terminal must not outlive the test.
    for (pid_t pid : running()) ::kill(pid, SIGKILL);
  }
  Programs(const Programs&) = delete;
  Programs& operator=(const Programs&) = delete;

  const fs::path& folder() const { return folder_.path(); }
  const fs::path& outside() const { return outside_.path(); }

  // Starts a copy in the next window, run by `wrapper` when one is given.
  int start(const std::string& wrapper = "") {
    return start_as("cd '" + folder().string() + "' && " + wrapper + " ./kestrel");
  }
  // Starts the program in the next window by a shell command of its own.
  int start_as(const std::string& shell_command) {
    const int window = windows_++;
    const std::string command = "unset LC_ALL LC_CTYPE DISPLAY && export LANG=C.UTF-8 && " +
                                shell_command + "; echo $? > '" + exit_file(window).string() + "'";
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
    return wait_for_one_of(window, {text}, limit);
  }
  // Waits until the screen holds one of `texts`; gives the last screen.
  std::string wait_for_one_of(int window, const std::vector<std::string>& texts,
                              std::chrono::seconds limit = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto holds_one = [&](const std::string& shown) {
      return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
        return shown.find(text) != std::string::npos;
      });
    };
    std::string shown = screen(window);
    while (!holds_one(shown) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
      shown = screen(window);
    }
    return shown;
  }
  // Waits until the screen no longer holds `text`; gives the last screen.
  std::string wait_until_gone(int window, const std::string& text,
                              std::chrono::seconds limit = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string shown = screen(window);
    while (shown.find(text) != std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
      shown = screen(window);
    }
    return shown;
  }
  std::string exit_code(int window) { return wait_for_file(exit_file(window)); }
  // The exit code once the program has ended within `limit`; nothing else.
  std::optional<std::string> exit_code_within(int window, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(exit_file(window))) {
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(5ms);
    }
    return exit_code(window);
  }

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
  fs::path socket() const { return notes_.path() / "tmux"; }

  std::string tmux(std::vector<std::string> args, bool must_work = true) {
    args.insert(args.begin(), {"tmux", "-S", socket().string()});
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

// Loads "p" from the pair in the folder; a failure, with the screen, when the
// main screen does not come.
::testing::AssertionResult load_p(Programs& programs, int window) {
  programs.wait_for(window, "enter a save player name?");
  programs.type(window, "p");
  programs.press(window, "Enter");
  const std::string shown = programs.wait_for(window, "0 - end game");
  if (shown.find("0 - end game") == std::string::npos) {
    return ::testing::AssertionFailure() << "no main screen:\n" << shown;
  }
  return ::testing::AssertionSuccess();
}

// Each row of a table as a test of its own, FileSafety.NAME/ROW, which runs
// `check` on the row, so that ctest runs the rows side by side. They are
// registered here rather than by TEST_P, which would give the suite a single
// table: the suite keeps its name, by which scripts/test picks it out.
template <typename Row>
class RowTest : public ::testing::Test {
 public:
  RowTest(void (*check)(const Row&), const Row& row) : check_(check), row_(row) {}
  void TestBody() override { check_(row_); }

 private:
  void (*check_)(const Row&);
  const Row& row_;
};

template <typename Row, std::size_t N>
bool each_row_a_test(const char* name, const Row (&rows)[N], void (*check)(const Row&), int line) {
  for (const Row& row : rows) {
    ::testing::RegisterTest(
        "FileSafety", (std::string(name) + "/" + row.name).c_str(), nullptr, row.what, __FILE__,
        line, [check, &row]() -> ::testing::Test* { return new RowTest<Row>(check, row); });
  }
  return true;
}

// A link in place of one of the game's files is never followed, however the
// game comes to the file: the error box shows at once, and what it leads to
// stays as it was.
TEST(FileSafety, LinksAreNotFollowed) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> keys;  // before the link is made: the game reaches the main screen
    std::vector<std::string> then;  // after
  };
  const Case cases[] = {
      {"a link as a new game's binary half", "fresh zqt save b.dat", {}, {"fresh", "Enter"}},
      {"a link as a save's text half", "fresh zqt save a.dat", {"fresh", "Enter"}, {"8"}},
      {"a link as the high-score names", "high score data save a.dat", {"fresh", "Enter"}, {"0"}},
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
    fs::create_symlink(target, programs.folder() / c.file);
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
      {"a pipe as the high-score names",
       "high score data save a.dat",
       true,
       {"p", "Enter", "0"},
       SIGTERM},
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

// A huge file in a half's place never holds up a close request: reading a
// line as long as the file, the program ends at once, saving nothing.
TEST(FileSafety, AHugeHalfNeverHoldsUpAClose) {
  struct Case {
    const char* what;
    int close_signal;  // 0: Ctrl+C
  };
  const Case cases[] = {{"Ctrl+C", 0}, {"SIGTERM", SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Programs programs;
    // 4 GiB without a line end, which takes the program many seconds to read.
    const fs::path text = programs.folder() / kSaveA;
    put_file(programs.folder(), kSaveA, "");
    fs::resize_file(text, std::uintmax_t{4} << 30);
    const int game = programs.start();
    programs.wait_for(game, "enter a save player name?");
    programs.send(game, {"p", "Enter"});
    std::this_thread::sleep_for(300ms);
    const std::string shown = programs.screen(game);
    ASSERT_EQ(shown.find("Unhandled"), std::string::npos) << "the line was read already:\n"
                                                          << shown;
    if (c.close_signal == 0) {
      programs.press(game, "C-c");
    } else {
      for (pid_t pid : programs.running()) ::kill(pid, c.close_signal);
    }
    EXPECT_EQ(programs.exit_code_within(game, 3s), "0\n");
    EXPECT_EQ(programs.files(), (std::vector<std::string>{kSaveA}));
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
  ASSERT_TRUE(load_p(programs, first));
  put_pair(programs.folder(), second_pair);
  const int second = programs.start();
  ASSERT_TRUE(load_p(programs, second));

  const int folder_fd = ::open(programs.folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder_fd, 0);
  for (int round = 0; round < 30; ++round) {
    programs.press_everywhere("8");
    std::this_thread::sleep_for(30ms);
    // Read as a program would: under the folder's lock.
    ::flock(folder_fd, LOCK_EX);
    const auto pair = pair_in(programs.folder());
    ::flock(folder_fd, LOCK_UN);
    ASSERT_TRUE(pair == first_pair || pair == second_pair) << "round " << round;
  }
  ::close(folder_fd);
  // Both still save: once the messages of the rounds above have gone, one
  // more save each, which both report.
  for (const int window : {first, second}) {
    ASSERT_EQ(programs.wait_until_gone(window, "game saved!").find("game saved!"),
              std::string::npos);
  }
  programs.press_everywhere("8");
  EXPECT_NE(programs.wait_for(first, "game saved!").find("game saved!"), std::string::npos);
  EXPECT_NE(programs.wait_for(second, "game saved!").find("game saved!"), std::string::npos);
  const auto last = pair_in(programs.folder());
  EXPECT_TRUE(last == first_pair || last == second_pair);
  programs.press_everywhere("C-c");
  EXPECT_EQ(programs.exit_code(first), "0\n");
  EXPECT_EQ(programs.exit_code(second), "0\n");
  EXPECT_EQ(programs.files(), (std::vector<std::string>{kSaveA, kSaveB}));
}

// The pair of files that a piece of work replaces, as the program finds it
// and as the piece writes it.
struct PairChange {
  std::string keys;  // at the main screen, after "p" was loaded
  std::string first, second;
  std::pair<std::string, std::string> old_pair, new_pair;
};

// A save.
PairChange saving() {
  return {"8", kSaveA, kSaveB, other_pair(), steady_pair()};
}

// The scoreboard's write-back of a table that it changes: the names lose a
// ninth line, and a short scores file grows to its eight entries.
PairChange updating_the_high_scores() {
  const auto scores = [](std::size_t size) {
    return singles_at(size, {{4, 400}, {8, 300}, {12, 200}, {16, 100}});
  };
  return {"0",
          "high score data save a.dat",
          "high score data save b.dat",
          {crlf_lines({"a", "b", "c", "d", "e", "f", "g", "h", "extra"}), scores(19)},
          {crlf_lines({"a", "b", "c", "d", "e", "f", "g", "h"}), scores(35)}};
}

// The command that runs the program under strace with `options`.
// LeakSanitizer (in a sanitizer build) cannot look for leaks in a traced
// program; the other tests' runs do.
std::string traced(const std::string& options) {
  const std::string strace =
      "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -qq -o /dev/null ";
  return strace + options;
}

// A fault at a chosen system call of a piece of work that replaces two files
// (strace makes the call fail, or sends a kill as it begins): once the next
// program has started, the two are both old or both new, never one of each,
// and nothing else is left; the game reports a save as saved only when the
// pair is the new one.
//
// The calls of such a piece: writes 1 and 2 of the new files (each goes out
// in one write); fsync 1 and 2 of the new files, 3 of the list of them;
// rename 1 of the list into place, the commit; fsync 4 of the work folder;
// renames 2 and 3 of the new files (each tried twice when it fails, and
// followed, when the second cannot be made, by the rename that puts the
// first old file back); fsync 5 of the program's folder and 6 of the work
// folder.
//
// Each fault is a test of its own, so that ctest runs them side by side.
enum class Outcome { Old, New, Either };

struct Fault {
  const char* name;
  const char* what;
  PairChange (*change)();
  const char* calls;
  const char* when;
  const char* fault;  // "signal=KILL", or the error the call gives
  Outcome outcome;
};

const char* const kWrites = "pwrite64";
const char* const kSyncs = "fsync,fdatasync";
const char* const kRenames = "rename,renameat,renameat2";
const char* const kKill = "signal=KILL";
const char* const kEio = "error=EIO";

const Fault kFaults[] = {
    {"KillAsTheNewTextHalfIsWritten", "a kill as the new text half is written", saving, kWrites,
     "1", kKill, Outcome::Old},
    {"KillAsTheNewBinaryHalfIsWritten", "a kill as the new binary half is written", saving, kWrites,
     "2", kKill, Outcome::Old},
    {"KillAsTheNewTextHalfIsSynced", "a kill as the new text half is synced", saving, kSyncs, "1",
     kKill, Outcome::Old},
    {"KillAsTheNewBinaryHalfIsSynced", "a kill as the new binary half is synced", saving, kSyncs,
     "2", kKill, Outcome::Old},
    {"KillAsTheListIsSynced", "a kill as the list is synced", saving, kSyncs, "3", kKill,
     Outcome::Old},
    {"KillAsTheListIsCommitted", "a kill as the list is committed", saving, kRenames, "1", kKill,
     Outcome::Either},
    {"KillAsTheCommitIsSynced", "a kill as the commit is synced", saving, kSyncs, "4", kKill,
     Outcome::New},
    {"KillAsTheTextHalfIsReplaced", "a kill as the text half is replaced", saving, kRenames, "2",
     kKill, Outcome::New},
    {"KillBetweenTheTwoReplacements", "a kill between the two replacements", saving, kRenames, "3",
     kKill, Outcome::New},
    {"KillAsTheProgramsFolderIsSynced", "a kill as the program's folder is synced", saving, kSyncs,
     "5", kKill, Outcome::New},
    {"KillAsTheWorkFolderIsSyncedAtTheEnd", "a kill as the work folder is synced at the end",
     saving, kSyncs, "6", kKill, Outcome::New},
    {"KillBetweenTheTwoReplacementsOfTheHighScores",
     "a kill between the two replacements of the high scores", updating_the_high_scores, kRenames,
     "3", kKill, Outcome::New},
    {"FailedSyncOfANewFile", "a failed sync of a new file", saving, kSyncs, "2", kEio,
     Outcome::Old},
    {"FailedCommit", "a failed commit", saving, kRenames, "1", kEio, Outcome::Old},
    {"FailedReplacementThatWorksWhenTriedAgain",
     "a failed replacement, which works when tried again", saving, kRenames, "2", kEio,
     Outcome::New},
    {"EveryReplacementFailing", "every replacement failing until the program ends", saving,
     kRenames, "2+", kEio, Outcome::Old},
    {"EveryReplacementOfTheHighScoresFailing",
     "every replacement of the high scores failing until the program ends",
     updating_the_high_scores, kRenames, "2+", kEio, Outcome::Old},
    {"SecondReplacementFailingTwice", "the second replacement failing twice, the first put back",
     saving, kRenames, "3..4", kEio, Outcome::Old},
    {"SecondReplacementOfTheHighScoresFailingTwice",
     "the second replacement of the high scores failing twice, the first put back",
     updating_the_high_scores, kRenames, "3..4", kEio, Outcome::Old},
    {"FlockRefusedAtEveryCall", "flock refused at every call, as on a file system without locks",
     saving, "flock", "1+", "error=ENOLCK", Outcome::New},
};

void check_fault(const Fault& c) {
  const PairChange change = c.change();
  const bool killed = std::string_view(c.fault) == kKill;
  Programs programs;
  put_pair(programs.folder(), steady_pair());
  const int faulty =
      programs.start(traced("-e trace=" + std::string(c.calls) + " -e inject=" + c.calls + ":" +
                            c.fault + ":when=" + c.when));
  ASSERT_TRUE(load_p(programs, faulty));
  put_file(programs.folder(), change.first, change.old_pair.first);
  put_file(programs.folder(), change.second, change.old_pair.second);
  programs.type(faulty, change.keys);
  bool reported = false;
  if (killed) {
    EXPECT_EQ(programs.exit_code(faulty), "137\n");
  } else {
    const std::string done = change.keys == "8" ? "game saved!" : "Try again?";
    // The piece ends either way: reported, or with the error box, which
    // stays until it is answered.
    const std::string shown = programs.wait_for_one_of(faulty, {done, "Unhandled Error #57"}, 25s);
    reported = shown.find(done) != std::string::npos;
    if (!reported) {
      EXPECT_NE(shown.find("Device I/O error"), std::string::npos) << shown;
    }
    programs.press(faulty, "C-c");
    EXPECT_EQ(programs.exit_code(faulty), "0\n");
  }

  const int next = programs.start();
  programs.wait_for(next, "enter a save player name?");
  const auto found = std::make_pair(read_file(programs.folder() / change.first),
                                    read_file(programs.folder() / change.second));
  const bool is_old = found == change.old_pair, is_new = found == change.new_pair;
  EXPECT_TRUE(is_old || is_new) << "one file old and one new, or neither";
  if (c.outcome != Outcome::Either) {
    EXPECT_EQ(is_new, c.outcome == Outcome::New);
  }
  if (!killed && change.keys == "8") {
    EXPECT_EQ(reported, is_new) << "\"game saved!\" only for a new pair";
  }
  std::vector<std::string> expected = {kSaveA, kSaveB, change.first, change.second};
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  EXPECT_EQ(programs.files(), expected);
  programs.press(next, "C-c");
  EXPECT_EQ(programs.exit_code(next), "0\n");
}

[[maybe_unused]] const bool kFaultTests = each_row_a_test(
    "AFaultDuringAPieceOfWorkLeavesBothFilesOldOrBothNew", kFaults, check_fault, __LINE__);

// Where flock is refused, one call of the folder lock's own fails: a removal
// of its link, or a look during a takeover of the link of a program that has
// gone. The program never waits on itself: the load comes without a box. Once
// it has ended, a start on the same file system (flock refused too) loads
// without a box and leaves nothing but the pair.
struct LockFault {
  const char* name;
  const char* what;
  bool gone_holder;  // the folder holds the lock link of a program gone
  const char* call;  // a call in the program's folder, and which one fails
  const char* when;
};

const LockFault kLockFaults[] = {
    {"FirstRemovalOfItsLinkFailing", "the first removal of its own link failing", false, "unlinkat",
     "1"},
    {"LookAtTheLockFailingDuringATakeover", "the look at the lock failing during a takeover", true,
     "newfstatat", "3"},
    {"LookAtTheBreakLinkFailingAsItGoes",
     "the look at the break link failing as the takeover removes it", true, "newfstatat", "4"},
};

// The lock link of a program of this machine that has ended without letting
// go: a process that no longer runs, or runs but started at another time.
void put_link_of_a_program_gone(const fs::path& folder) {
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  std::string boot = read_file("/proc/sys/kernel/random/boot_id");
  while (!boot.empty() && boot.back() == '\n') boot.pop_back();
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  fs::create_symlink("kestrel lock\nhost=" + std::string(host) + "\nboot=" + boot +
                         "\npidns=" + fs::read_symlink("/proc/self/ns/pid").string() +
                         "\npid=" + std::to_string(gone) + "\nstart=1\n",
                     folder / ".kestrel-lock");
}

void check_lock_fault(const LockFault& c) {
  Programs programs;
  put_pair(programs.folder(), steady_pair());
  if (c.gone_holder) put_link_of_a_program_gone(programs.folder());
  const std::string without_flock =
      "-P \"$PWD\" -e trace=flock," + std::string(c.call) + " -e inject=flock:error=ENOLCK";
  const int faulty =
      programs.start(traced(without_flock + " -e inject=" + c.call + ":error=EIO:when=" + c.when));
  EXPECT_TRUE(load_p(programs, faulty));
  programs.press(faulty, "C-c");
  EXPECT_EQ(programs.exit_code(faulty), "0\n");

  const int next = programs.start(traced(without_flock));
  EXPECT_TRUE(load_p(programs, next));
  programs.press(next, "C-c");
  EXPECT_EQ(programs.exit_code(next), "0\n");
  EXPECT_EQ(programs.files(), (std::vector<std::string>{kSaveA, kSaveB}));
  EXPECT_EQ(pair_in(programs.folder()), steady_pair());
}

[[maybe_unused]] const bool kLockFaultTests = each_row_a_test(
    "WithoutFlockTheProgramNeverWaitsOnItself", kLockFaults, check_lock_fault, __LINE__);

// A save whose files cannot be put in place, whichever of the two is
// refused: the program's folder is a shared sticky one where the halves
// belong to another user (both, or the binary half alone), the binary half
// is a mount point (as a container mounts a single file), the folder is
// read-only but for an empty work folder the player made, or root cannot
// give the new files back to the player who owns the pair. Each ends with
// one error box and the old pair; "game saved!" never shows, nothing of the
// save is left, and the next load works. Each case is a test of its own.
constexpr uid_t kNobody = 65534, kSomeoneElse = 1234;
const std::string kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";

void owned(const fs::path& file, uid_t uid, fs::perms perms) {
  if (::chown(file.c_str(), uid, uid) != 0) throw std::runtime_error("chown");
  fs::permissions(file, perms);
}

// A shared sticky folder, the binary half another user's and the text half
// `text_owner`'s, both writable by all; the program runs as nobody.
std::string sticky_folder(const fs::path& folder, uid_t text_owner) {
  fs::permissions(folder, fs::perms(01777));
  owned(folder / kSaveA, text_owner, fs::perms(0666));
  owned(folder / kSaveB, kSomeoneElse, fs::perms(0666));
  return kAsNobody + " ./kestrel";
}

struct BlockedSave {
  const char* name;
  const char* what;
  // Sets up the program's folder, with the other folder for the rest of the
  // disk, and gives the shell command that starts the program.
  std::string (*set_up)(const fs::path& folder, const fs::path& outside);
  int error;
  std::vector<std::string> left;  // the files of the folder afterwards
};

const BlockedSave kBlockedSaves[] = {
    {"StickyFolderBothHalvesAnotherUsers",
     "a sticky folder, both halves another user's",
     [](const fs::path& folder, const fs::path&) { return sticky_folder(folder, kSomeoneElse); },
     70,
     {kSaveA, kSaveB}},
    {"StickyFolderTheBinaryHalfAloneAnotherUsers",
     "a sticky folder, the binary half alone another user's",
     [](const fs::path& folder, const fs::path&) { return sticky_folder(folder, kNobody); },
     70,
     {kSaveA, kSaveB}},
    {"BinaryHalfAMountPoint",
     "the binary half a mount point",
     [](const fs::path& folder, const fs::path& outside) {
       const fs::path mounted = outside / "mounted";
       fs::copy_file(folder / kSaveB, mounted);
       return "unshare -m sh -c 'mount --make-rprivate / && mount --bind \"" + mounted.string() +
              "\" \"" + kSaveB + "\" && exec ./kestrel'";
     },
     75,
     {kSaveA, kSaveB}},
    {"ReadOnlyFolderWithAnEmptyWorkFolder",
     "a read-only folder with an empty work folder in it",
     [](const fs::path& folder, const fs::path&) {
       fs::create_directory(folder / ".kestrel-work");
       owned(folder / ".kestrel-work", kNobody, fs::perms(0700));
       owned(folder / kSaveA, kNobody, fs::perms(0644));
       owned(folder / kSaveB, kNobody, fs::perms(0644));
       owned(folder, kNobody, fs::perms(0555));
       return kAsNobody + " ./kestrel";
     },
     70,
     {".kestrel-work", kSaveA, kSaveB}},
    {"RootCannotGiveTheFilesBackToTheirOwner",
     "root, the pair a player's own, and no file can be given back to its owner",
     [](const fs::path& folder, const fs::path&) {
       owned(folder / kSaveA, kNobody, fs::perms(0600));
       owned(folder / kSaveB, kNobody, fs::perms(0600));
       return traced("-e trace=fchown -e inject=fchown:error=EPERM ./kestrel");
     },
     70,
     {kSaveA, kSaveB}},
};

void check_blocked_save(const BlockedSave& c) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can set up other users' files and mounts";
  if (run_to_end({"unshare", "-m", "true"}).exit_code != 0) {
    GTEST_SKIP() << "cannot make a mount namespace here";
  }
  const auto old_pair = other_pair();
  Programs programs;
  put_pair(programs.folder(), old_pair);
  const std::string command = c.set_up(programs.folder(), programs.outside());
  // Started from its folder, by the command the case gives.
  const int game = programs.start_as("cd '" + programs.folder().string() + "' && " + command);
  ASSERT_TRUE(load_p(programs, game));
  programs.type(game, "8");
  const std::string box = "Unhandled Error #" + std::to_string(c.error);
  std::string shown = programs.wait_for(game, box);
  ASSERT_NE(shown.find(box), std::string::npos) << shown;
  programs.press(game, "y");
  shown = programs.wait_until_gone(game, "Unhandled Error");
  EXPECT_EQ(shown.find("game saved!"), std::string::npos) << shown;
  EXPECT_EQ(pair_in(programs.folder()), old_pair);
  EXPECT_EQ(programs.files(), c.left);
  // The next load, in the same program, finds the old pair and no box.
  programs.type(game, "9");
  ASSERT_TRUE(load_p(programs, game));
  shown = programs.screen(game);
  EXPECT_EQ(shown.find("Unhandled"), std::string::npos) << shown;
  programs.press(game, "C-c");
  EXPECT_EQ(programs.exit_code(game), "0\n");
  EXPECT_EQ(programs.files(), c.left);
}

[[maybe_unused]] const bool kBlockedSaveTests =
    each_row_a_test("ASaveThatCannotBePutInPlaceKeepsTheOldPairAndTheNextLoadWorks", kBlockedSaves,
                    check_blocked_save, __LINE__);

// Where /proc is not mounted, the program still keeps its files in its own
// folder when it was started by a path, and refuses to start, saying why,
// when it was looked up on the PATH; never does it use the folder it was
// started from. (Not run against the sanitizer builds, which need /proc.)
TEST(ProgramFolder, WithoutProcTheFilesStayBesideTheProgramOrItRefusesToStart) {
  if (run_to_end({"unshare", "-m", "true"}).exit_code != 0) {
    GTEST_SKIP() << "cannot make a mount namespace here";
  }
  const auto without_proc = [](const std::string& command) {
    return "unshare -m sh -c 'mount -t tmpfs none /proc && " + command + "'";
  };
  Programs programs;
  const std::string started_from = programs.outside().string();
  const int game = programs.start_as(
      without_proc("cd " + started_from + " && exec " + (programs.folder() / "kestrel").string()));
  programs.wait_for(game, "enter a save player name?");
  programs.send(game, {"p", "Enter"});
  programs.wait_for(game, "0 - end game");
  programs.type(game, "8");
  EXPECT_NE(programs.wait_for(game, "game saved!").find("game saved!"), std::string::npos);
  programs.press(game, "C-c");
  EXPECT_EQ(programs.exit_code(game), "0\n");
  EXPECT_EQ(programs.files(), (std::vector<std::string>{kSaveA, kSaveB}));
  EXPECT_TRUE(fs::is_empty(programs.outside()));

  const Finished refused =
      run_to_end({"sh", "-c",
                  without_proc("cd " + started_from + " && PATH=" + programs.folder().string() +
                               ":$PATH exec kestrel")});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.output,
            "kestrel: cannot tell which folder the program is in (/proc is not mounted); start it "
            "by its path, such as ./kestrel\n");
  EXPECT_TRUE(fs::is_empty(programs.outside()));
}

}  // namespace
}  // namespace kestrel::testing
