#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/console.h"
#include "game/state.h"
#include "game/steps.h"
#include "support/temp_folder.h"

namespace kestrel::testing {

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

// An error box the game showed.
struct ShownError {
  int number;
  std::string message;
  // The line under the message, when there is one.
  std::string detail = {};
  friend bool operator==(const ShownError&, const ShownError&) = default;
  // How a failed comparison shows it.
  friend void PrintTo(const ShownError& shown, std::ostream* os) {
    *os << shown.number << " \"" << shown.message << "\"";
    if (!shown.detail.empty()) *os << " (" << shown.detail << ")";
  }
};

// The game run headless on its own thread, with a virtual clock and scripted
// keys. Keys are pressed one at a time whenever the game waits for input;
// when the game waits and nothing is scripted, run() returns and the test
// looks at the screen, the state and the files.
class Session {
 public:
  // A roll wanted from the generator: a roll of `n` that gives `value`.
  struct Roll {
    double n;
    int value;
  };

  explicit Session(Step first = Step::StartScreen);
  // A second copy of the program, started in the folder of another.
  Session(Step first, const Session& beside);
  // Runs `body` on the game thread instead of the game, for tests of single
  // console operations and steps.
  explicit Session(std::function<void(Game&)> body);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The state before the game starts, or while it waits.
  GameState& state() { return state_; }
  Console& console() { return *console_; }
  ConsoleIO& io() { return io_; }
  const std::filesystem::path& folder() const { return files_folder_; }

  // Script: each character one key press.
  Session& press(std::string_view keys);
  // One key, which may be an extended key of two characters.
  Session& press_key(std::string key);
  // The characters of a line and Enter.
  Session& type(std::string_view line);
  // Lets the pause the game waits in run out instead of pressing a key.
  Session& let_pause_run_out();
  // The answer to the next error box (Yes when none is scripted).
  Session& answer_error(bool yes);
  // Keys queued at once, as if typed ahead before the game reads them.
  Session& queue_now(std::string_view keys);
  // A close request when `operations` more console operations have begun,
  // as one arriving at that very point would (0: never).
  Session& stop_after(std::uint64_t operations);

  // Runs until the game waits with nothing scripted, or stops. Rethrows what
  // went wrong on the game thread.
  Session& run();

  // A close request, as from the window's close button: the game stops at its
  // next console operation or wait. Returns once the game thread has ended.
  Session& close();

  // True while the game waits in a pause that can run out.
  bool in_pause() const;
  // Copies the files of another folder into the program's folder, as when the
  // program is started again next to the files of an earlier run.
  void copy_files_from(const std::filesystem::path& folder);

  bool stopped() const;
  int exit_code() const;

  // The virtual clock, in seconds since midnight. Each reading moves it on by
  // a millisecond, so that a loop that keeps reading it sees it change.
  void set_clock(double seconds);
  double clock() const;
  // A clock setting at or after the current one that makes the next rolls
  // come out as wanted, each roll reading the clock once.
  double clock_for(std::initializer_list<Roll> rolls) const;
  // Sets the clock so that the next rolls come out as wanted.
  Session& next_rolls(std::initializer_list<Roll> rolls);

  // The rolls the game would make from one clock setting: next(n) is the
  // value of the next roll of n.
  class RollPeek {
   public:
    RollPeek(double clock, Random24 random) : reading_(clock), random_(random) {}
    int next(double n);

   private:
    double reading_;
    Random24 random_;
  };
  // Sets the clock, and if need be the generator's low 8 bits, so that the
  // next rolls pass `wanted`, which makes them through the peek in the order
  // the game makes them. The rolls of one timer tick are tied together by
  // those low bits; with `rolls_before_tick` above 0 the tick changes after
  // that many rolls, so that the rolls after it are drawn apart.
  Session& next_rolls_where(const std::function<bool(RollPeek&)>& wanted,
                            int rolls_before_tick = 0);
  // The screen.
  TextScreen screen() const { return io_.screen.snapshot(); }
  // Row `row` as 80 characters.
  std::string row(int row) const;
  // The 25 rows, each without its trailing blanks, joined by line ends, with
  // the trailing empty rows dropped.
  std::string text() const;
  // The foreground colours of a row, one hex digit per column.
  std::string foregrounds(int row) const;
  std::string backgrounds(int row) const;

  std::vector<ShownError> errors() const;
  // Every tune sample played so far (interleaved stereo).
  std::vector<std::int16_t> take_tune();

  // Seconds the game has spent in pauses that ran out, sleeps and tunes.
  double waited() const;

 private:
  class Host;
  struct Item {
    enum Kind { Key, Timeout } kind;
    std::string key;
  };

  void start();
  void park(std::unique_lock<std::mutex>& lock);
  // A clock setting at or after the current one, within `ticks` timer ticks,
  // from which the rolls pass `wanted` with the generator at `random`.
  std::optional<double> search_clock(const Random24& random,
                                     const std::function<bool(RollPeek&)>& wanted,
                                     int rolls_before_tick, int ticks) const;

  TempFolder folder_;
  std::filesystem::path files_folder_;
  ConsoleIO io_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<Console> console_;
  GameState state_;
  Step first_ = Step::StartScreen;
  std::function<void(Game&)> body_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> script_;
  std::deque<bool> answers_;
  std::vector<ShownError> errors_;
  std::uint64_t stop_countdown_ = 0;
  double clock_ = 36000.0;
  double waited_ = 0;
  std::uint64_t parks_ = 0;
  bool parked_ = false;
  bool pause_waiting_ = false;
  bool started_ = false;
  bool finished_ = false;
  bool stopping_ = false;
  int exit_code_ = -1;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace kestrel::testing
