#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/file_table.h"
#include "console/host.h"
#include "console/number_format.h"
#include "console/random24.h"
#include "console/runtime_error.h"

namespace kestrel {

// The console operations the game uses, and nothing else: the game never
// reads the time, the keyboard or a file any other way.
//
// Every operation first checks for a stop request and throws ProgramStop when
// one is pending. A failing operation shows the error box; Yes abandons the
// operation (a read leaves its target empty or 0) and returns, No throws
// ProgramStop.
class Console {
 public:
  // Files are opened in `folder`, the program's folder.
  Console(ConsoleIO& io, Host& host, std::filesystem::path folder);

  // Screen.
  void clear_screen();
  void set_colour(int foreground, int background);
  void set_foreground(int foreground);
  void set_background(int background);
  void move_cursor(int row, int column);
  void print_text(std::string_view text, bool end_line);
  void fit_on_line(std::string_view piece);

  // Keyboard.
  std::string poll_key();
  // After `seconds`, or at the next key pressed after the call; 0 waits for a
  // key only. The key stays queued.
  void wait_seconds(double seconds);
  // Typed entries at the cursor (the caller prints the prompt and "? ").
  std::string read_line();
  float read_number();

  // Clock and random numbers.
  // Seconds since local midnight, in steps of 1/18.2 s.
  float timer_seconds();
  void seed_random(double x);
  float random_fraction();

  // Files, numbered, in the program's folder.
  void open_file(std::string_view name, FileMode mode, int number);
  void close_file(int number);
  void write_line(int number, std::string_view text);
  std::string read_field(int number);
  std::string read_whole_line(int number);
  float read_float_at(int number, std::int64_t position);
  void write_float_at(int number, std::int64_t position, float value);
  bool file_exists(std::string_view name);

  // Sound: note letters a to g. Returns shortly before the tune ends; the
  // rest plays on.
  void play_music(std::string_view notes);

  // Ends the program: closes every file and unwinds the game thread.
  [[noreturn]] void end_program();

  // Raises a run-time error through the error box. Returns on Yes.
  void raise(const RuntimeError& error);
  // Run-time errors raised so far, so that a piece of work can tell whether
  // all of its steps went through.
  std::uint64_t errors_raised() const { return errors_raised_; }
  // Requests a stop when `operations` more console operations have begun, as
  // a close request arriving at that very point would (0: never).
  void stop_after(std::uint64_t operations) { stop_countdown_ = operations; }

  ConsoleIO& io() { return io_; }
  const Random24& random() const { return random_; }
  Random24& random() { return random_; }
  const std::filesystem::path& folder() const { return files_.folder(); }

 private:
  void check_stop();
  template <typename Result, typename Operation>
  Result guarded(Result on_error, Operation&& operation);
  std::string read_entry(bool number);

  ConsoleIO& io_;
  Host& host_;
  FileTable files_;
  Random24 random_;
  std::uint64_t errors_raised_ = 0;
  std::uint64_t stop_countdown_ = 0;
};

}  // namespace kestrel
