// The real program played in a terminal: tmux runs it at 80x25 in a
// temporary folder that holds a copy of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "core/core_fixture.h"
#include "support/headless.h"
#include "tmux_session.h"

namespace kestrel::testing {
namespace {

namespace fs = std::filesystem;

const std::string kTitle =
    "brindlemoor kestrel version\n"
    "NOTE: continues and score is not saved from previous plays!\n"
    "enter a save player name?\n";

const std::string kStats =
    "player level: 0\n"
    "HP: 500 / 500 /w\n"
    "MP: 150 / 150\n"
    "AP: 80\n"
    "DP: 0\n"
    "press any key to continue\n";

// Every file of a folder with its contents.
std::map<std::string, std::string> folder_contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = read_file(entry.path());
  }
  return files;
}

// How the program starts in its pane.
struct Launch {
  int columns = 80;
  int rows = 25;
  // Shell commands run just before the program, in the shell that becomes
  // it: variables to export, limits to set.
  std::string setup;
};

// The running copies of the program in `folder`.
std::vector<pid_t> programs_in(const fs::path& folder) {
  std::vector<pid_t> found;
  const fs::path program = folder / "kestrel";
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    if (fs::read_symlink(entry.path() / "exe", error) == program) {
      found.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return found;
}

// A process's state letter and the processor time it has used, in clock
// ticks; nothing once it is gone.
struct ProcessUse {
  char state;
  long ticks;
};
std::optional<ProcessUse> process_use(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(name_end + 2));
  ProcessUse use{};
  std::string skipped;
  long user = 0, system = 0;
  fields >> use.state;
  for (int field = 4; field <= 13; ++field) fields >> skipped;
  fields >> user >> system;
  use.ticks = user + system;
  return use;
}

// The program copied into a folder of its own and started in tmux by a shell
// that notes the terminal's settings before and after it, and its exit code
// and standard error. The pane stays open afterwards, so that the state the
// program left the terminal in can be read.
class TerminalPlay : public ::testing::Test {
 protected:
  ~TerminalPlay() override {
    // Nothing the test started may outlive it.
    for (const pid_t pid : programs_in(game_folder())) kill(pid, SIGKILL);
  }

  void start(const Launch& launch = {}) {
    fs::copy_file(tested_program(), game_folder_.path() / "kestrel");
    const std::string notes = "'" + notes_.path().string() + "'";
    const std::string command = "cd '" + game_folder_.path().string() +
                                "' && unset LC_ALL LC_CTYPE DISPLAY && export LANG=C.UTF-8 && "
                                "ulimit -c 0 && stty -g > " +
                                notes + "/before && (" + launch.setup + " exec ./kestrel 2> " +
                                notes + "/errors); code=$?; stty -g > " + notes +
                                "/after; echo $code > " + notes + "/exit; exec sleep 600";
    tmux_.emplace(notes_.path() / "tmux", command, launch.columns, launch.rows);
  }

  TmuxSession& tmux() { return *tmux_; }
  // Kills the tmux server: the program's terminal goes away.
  void end_terminal() { tmux_.reset(); }
  const fs::path& game_folder() const { return game_folder_.path(); }
  const fs::path& notes() const { return notes_.path(); }

  // The running program.
  pid_t program() {
    std::vector<pid_t> found;
    for (int tries = 0; tries < 500 && (found = programs_in(game_folder())).empty(); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (found.size() != 1) throw std::runtime_error("the program is not running");
    return found.front();
  }

  // Waits for the program to end; its exit code, once the terminal is checked
  // to be as it was: the same settings, full-screen mode left and the cursor
  // shown.
  std::string exit_code() {
    const std::string code = wait_for_file(notes_.path() / "exit");
    EXPECT_EQ(read_file(notes_.path() / "after"), read_file(notes_.path() / "before"));
    EXPECT_EQ(tmux().display("alternate screen #{alternate_on}, cursor #{cursor_flag}"),
              "alternate screen 0, cursor 1");
    return code;
  }

  std::string error_output() const { return read_file(notes_.path() / "errors"); }

  void reach_main_screen(const std::string& name) {
    tmux().wait_for_text(kTitle);
    tmux().type(name);
    tmux().press("Enter");
    ASSERT_EQ(tmux().wait_for_text(kFreshMainScreen).text(), kFreshMainScreen);
  }

 private:
  TempFolder game_folder_;
  TempFolder notes_;
  std::optional<TmuxSession> tmux_;
};

TEST_F(TerminalPlay, NewGameSavedAndEndedThroughTheScoreboard) {
  start();
  PaneCapture screen = tmux().wait_for_text(kTitle);
  ASSERT_EQ(screen.text(), kTitle);
  // The title is white; the rest of the screen was cleared in light grey.
  EXPECT_EQ(screen.foregrounds[0], std::string(27, 'f') + std::string(53, '7'));
  EXPECT_EQ(screen.foregrounds[2], std::string(26, 'f') + std::string(54, '7'));
  for (const std::string& row : screen.backgrounds) EXPECT_EQ(row, std::string(80, '0'));

  // Backspace takes back a typed character.
  tmux().type("adx");
  tmux().press("BSpace");
  tmux().type("a");
  tmux().press("Enter");
  screen = tmux().wait_for_text(kFreshMainScreen);
  ASSERT_EQ(screen.text(), kFreshMainScreen);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(screen.foregrounds[row], std::string(80, 'f')) << row;
    EXPECT_EQ(screen.backgrounds[row], std::string(80, '0')) << row;
  }

  tmux().type("7");
  EXPECT_EQ(tmux().wait_for_text(kStats).text(), kStats);
  tmux().type(" ");
  tmux().wait_for_text(kFreshMainScreen);
  tmux().type("8");
  EXPECT_EQ(tmux().wait_for_text(kFreshMainScreen + "game saved!\n").text(),
            kFreshMainScreen + "game saved!\n");
  EXPECT_TRUE(fs::exists(game_folder() / "ada zqt save a.dat"));
  EXPECT_EQ(fs::file_size(game_folder() / "ada zqt save b.dat"), 287u);

  // The key that ends the pause is the main screen's next key.
  tmux().type("0");
  const std::string scoreboard_end = "Try again?\ny - yes\nn - no\n";
  screen =
      tmux().wait_for([&](const PaneCapture& c) { return c.text().ends_with(scoreboard_end); });
  ASSERT_TRUE(screen.text().ends_with(scoreboard_end)) << screen.text();
  tmux().type("n");
  EXPECT_EQ(exit_code(), "0\n");
}

TEST_F(TerminalPlay, CtrlCEndsTheGameWithoutWritingAnything) {
  start();
  reach_main_screen("bob");
  const auto before = folder_contents(game_folder());
  tmux().press("C-c");
  EXPECT_EQ(exit_code(), "0\n");
  EXPECT_EQ(folder_contents(game_folder()), before);
}

// The box of a run-time error over the title, with the name typed there.
std::string error_box_screen(std::string_view name, int number, std::string_view message) {
  const std::string rule = "                +--------------------------------------------+\n";
  auto line = [](std::string_view text) {
    std::string row = "                | " + std::string(text);
    row.resize(61, ' ');
    return row + "|\n";
  };
  return kTitle.substr(0, kTitle.size() - 1) + " " + std::string(name) + "\n\n\n\n\n\n" + rule +
         line("Unhandled Error #" + std::to_string(number)) + line(message) + line("") +
         line("Continue?") + line("y/Enter = Yes     n/Esc = No (end program)") + rule;
}

// A name that is no file name fails the new game's first file step, and each
// step after it.
TEST_F(TerminalPlay, TheErrorBoxTakesEnterForYesAndEscapeForNo) {
  start();
  tmux().wait_for_text(kTitle);
  tmux().type("a/b");
  tmux().press("Enter");
  const std::string bad_name = error_box_screen("a/b", 64, "Bad file name");
  const PaneCapture screen = tmux().wait_for_text(bad_name);
  ASSERT_EQ(screen.text(), bad_name);
  EXPECT_EQ(screen.foregrounds[9].substr(16, 46), std::string(46, 'f'));
  EXPECT_EQ(screen.backgrounds[9].substr(16, 46), std::string(46, '4'));

  tmux().press("Enter");
  const std::string not_open = error_box_screen("a/b", 52, "Bad file name or number");
  EXPECT_EQ(tmux().wait_for_text(not_open).text(), not_open);
  tmux().press("Escape");
  EXPECT_EQ(exit_code(), "1\n");
}

TEST_F(TerminalPlay, ASmallTerminalShowsANoticeUntilItGrows) {
  start({.columns = 60, .rows = 20, .setup = ""});
  const std::string notice =
      "kestrel needs a terminal of at least 80 columns and 25 rows.\n"
      "This one has 60 columns and 20 rows: please make it larger.\n";
  EXPECT_EQ(tmux().wait_for_text(notice).text(), notice);
  tmux().type("x");  // not for the game while the notice shows
  tmux().resize(80, 25);
  EXPECT_EQ(tmux().wait_for_text(kTitle).text(), kTitle);
  tmux().type("y");
  tmux().press("Enter");
  EXPECT_EQ(tmux().wait_for_text(kFreshMainScreen).text(), kFreshMainScreen);
  tmux().press("C-c");
  EXPECT_EQ(exit_code(), "0\n");
  EXPECT_TRUE(fs::exists(game_folder() / "y zqt save b.dat"));
}

template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& test) {
  return test.param.name;
}

// A terminal the game cannot be shown on is refused before anything else
// happens: one line on standard error, exit code 1, no file written.
struct Refusal {
  const char* name;
  const char* setup;
  const char* message;
};

const Refusal kRefusals[] = {
    {"NoTerminal", "exec < /dev/null;",
     "kestrel: no terminal to play in, and no display for the window\n"},
    {"UnknownType", "export TERM=no-such-terminal;",
     "kestrel: cannot use this terminal (is TERM set?)\n"},
    {"NoCursorAddressing", "export TERM=dumb;",
     "kestrel: this terminal (TERM=dumb) cannot move its cursor, which the game needs\n"},
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << refusal.name;
}

class TerminalRefusal : public TerminalPlay, public ::testing::WithParamInterface<Refusal> {};

TEST_P(TerminalRefusal, SaysWhyAndWritesNothing) {
  start({.setup = GetParam().setup});
  EXPECT_EQ(exit_code(), "1\n");
  EXPECT_EQ(error_output(), GetParam().message);
  EXPECT_EQ(folder_contents(game_folder()).size(), 1u);  // the program alone
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalRefusal, ::testing::ValuesIn(kRefusals),
                         case_name<Refusal>);

// What a signal does to a game waiting at its title: the close request (the
// game stops, exit code 0), a crash (the signal's own end, 128 and its
// number, with the terminal given back all the same), or nothing at all.
enum class Outcome { Close, Crash, Ignored };

struct SignalCase {
  const char* name;
  int number;
  Outcome outcome;
};

const SignalCase kSignals[] = {
    {"SIGINT", SIGINT, Outcome::Close},       {"SIGTERM", SIGTERM, Outcome::Close},
    {"SIGHUP", SIGHUP, Outcome::Close},       {"SIGQUIT", SIGQUIT, Outcome::Close},
    {"SIGALRM", SIGALRM, Outcome::Close},     {"SIGUSR1", SIGUSR1, Outcome::Close},
    {"SIGUSR2", SIGUSR2, Outcome::Close},     {"SIGVTALRM", SIGVTALRM, Outcome::Close},
    {"SIGPROF", SIGPROF, Outcome::Close},     {"SIGPOLL", SIGPOLL, Outcome::Close},
    {"SIGPWR", SIGPWR, Outcome::Close},       {"SIGSTKFLT", SIGSTKFLT, Outcome::Close},
    {"SIGXCPU", SIGXCPU, Outcome::Close},     {"SIGRTMIN", SIGRTMIN, Outcome::Close},
    {"SIGRTMAX", SIGRTMAX, Outcome::Close},   {"SIGSEGV", SIGSEGV, Outcome::Crash},
    {"SIGBUS", SIGBUS, Outcome::Crash},       {"SIGFPE", SIGFPE, Outcome::Crash},
    {"SIGILL", SIGILL, Outcome::Crash},       {"SIGABRT", SIGABRT, Outcome::Crash},
    {"SIGTRAP", SIGTRAP, Outcome::Crash},     {"SIGSYS", SIGSYS, Outcome::Crash},
    {"SIGPIPE", SIGPIPE, Outcome::Ignored},   {"SIGXFSZ", SIGXFSZ, Outcome::Ignored},
};

void PrintTo(const SignalCase& signal, std::ostream* out) {
  *out << signal.name;
}

class TerminalSignal : public TerminalPlay, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminalSignal, LeavesTheTerminalAsItWas) {
  const SignalCase& signal = GetParam();
  start();
  ASSERT_EQ(tmux().wait_for_text(kTitle).text(), kTitle);
  ASSERT_EQ(kill(program(), signal.number), 0);
  switch (signal.outcome) {
    case Outcome::Close:
      EXPECT_EQ(exit_code(), "0\n");
      break;
    case Outcome::Crash:
      EXPECT_EQ(exit_code(), std::to_string(128 + signal.number) + "\n");
      break;
    case Outcome::Ignored:
      reach_main_screen("cy");
      tmux().press("C-c");
      EXPECT_EQ(exit_code(), "0\n");
      break;
  }
  EXPECT_EQ(error_output(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignal, ::testing::ValuesIn(kSignals),
                         case_name<SignalCase>);

// A runaway recursion on the game thread: its stack overflows as the new game
// opens its save files, and the crash still gives the terminal back.
TEST_F(TerminalPlay, AStackOverflowOnTheGameThreadGivesTheTerminalBack) {
  write_file(game_folder() / "ivy zqt save a.dat", "");
  write_file(game_folder() / "ivy zqt save b.dat", "");
  // The sanitizers would report the overflow as a finding of theirs: they
  // leave it to the program.
  start({.setup = "export LD_PRELOAD='" + std::string(KESTREL_STUCK_OPEN) +
                  "' KESTREL_STUCK_NAME='ivy zqt save' KESTREL_STUCK_BY=overflow"
                  " ASAN_OPTIONS=\"$ASAN_OPTIONS:handle_segv=0\""
                  " TSAN_OPTIONS=\"$TSAN_OPTIONS:handle_segv=0\";"});
  tmux().wait_for_text(kTitle);
  tmux().type("ivy");
  tmux().press("Enter");
  EXPECT_EQ(exit_code(), std::to_string(128 + SIGSEGV) + "\n");
}

TEST_F(TerminalPlay, AWritePastTheFileSizeLimitFailsAsADiskFull) {
  start();
  tmux().wait_for_text(kTitle);
  // Set on the running program: no file of it may grow at all.
  const rlimit nothing{0, 0};
  ASSERT_EQ(prlimit(program(), RLIMIT_FSIZE, &nothing, nullptr), 0);
  tmux().type("dee");
  tmux().press("Enter");
  const std::string disk_full = error_box_screen("dee", 61, "Disk full");
  EXPECT_EQ(tmux().wait_for_text(disk_full).text(), disk_full);
  tmux().press("Escape");
  EXPECT_EQ(exit_code(), "1\n");
}

TEST_F(TerminalPlay, EndsSoonWhenTheTerminalGoesAwayWhileTheGameIsStuck) {
  // The new game's save files are there already; opening them never ends.
  const fs::path stuck_note = notes() / "stuck";
  write_file(game_folder() / "eve zqt save a.dat", "");
  write_file(game_folder() / "eve zqt save b.dat", "");
  start({.setup = "export LD_PRELOAD='" + std::string(KESTREL_STUCK_OPEN) +
                  "' KESTREL_STUCK_NAME='eve zqt save' KESTREL_STUCK_NOTE='" +
                  stuck_note.string() + "';"});
  tmux().wait_for_text(kTitle);
  tmux().type("eve");
  tmux().press("Enter");
  ASSERT_EQ(wait_for_file(stuck_note), "stuck\n");
  const pid_t pid = program();
  const std::optional<ProcessUse> before = process_use(pid);
  ASSERT_TRUE(before);

  end_terminal();
  const auto ended_by = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::optional<ProcessUse> last = before;
  for (std::optional<ProcessUse> now; (now = process_use(pid)) && now->state != 'Z';) {
    last = now;
    if (std::chrono::steady_clock::now() > ended_by) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::optional<ProcessUse> after = process_use(pid);
  EXPECT_TRUE(!after || after->state == 'Z') << "still running";
  // Waiting, not spinning: well under half a second of processor time.
  EXPECT_LT(last->ticks - before->ticks, sysconf(_SC_CLK_TCK) / 2);
  EXPECT_EQ(error_output(), "kestrel: the terminal went away and the game did not stop\n");
}

}  // namespace
}  // namespace kestrel::testing
