#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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
// one is pending; so do long file reads and copies as they go. A stop within a
// piece of file work throws the piece away. A failing operation shows the
// error box; Yes abandons the operation (a read leaves its target as it was,
// but for a text read at the end of the file, which empties it) and returns,
// No throws ProgramStop.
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
  //
  // They are used in pieces of file work: a new game or a load (with the
  // look that chooses between them), a save, a look at the high-score table,
  // its update. What a piece writes takes the place of the old files, all
  // together, only when none of its steps failed; a close request during a
  // piece throws it away. Between programs, pieces of work on one folder take
  // turns.
  //
  // Begins a piece, or goes on with the one under way: a step that begins
  // a piece may leave it for the next step to go on with and end.
  void begin_file_work();
  void end_file_work();
  void open_file(std::string_view name, FileMode mode, int number);
  void close_file(int number);
  void write_line(int number, std::string_view text);
  void read_whole_line(int number, std::string& target);
  void read_float_at(int number, std::int64_t position, float& target);
  void write_float_at(int number, std::int64_t position, float value);
  // False only when nothing is there (or for a name that the file system
  // refuses, or a folder). A look that fails for any other reason shows the
  // error box and counts as something there, so that nothing is made in its
  // place.
  bool file_exists(std::string_view name);
  // Runs `reads` and gives the first failure among them, if any: any error
  // but a read past the end of a file, which empties its target as a missing
  // line is empty.
  template <typename Reads>
  std::optional<RuntimeError> first_failure(Reads&& reads) {
    std::optional<RuntimeError> failure;
    const Watch watch(watch_, failure);
    reads();
    return failure;
  }
  // The same without the error box: what fails is skipped, and does not
  // count as a failed step of the piece of work.
  template <typename Reads>
  std::optional<RuntimeError> quietly(Reads&& reads) {
    const Quiet quiet(quiet_);
    return first_failure(reads);
  }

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

  ConsoleIO& io() { return io_; }
  const Random24& random() const { return random_; }
  Random24& random() { return random_; }
  const std::filesystem::path& folder() const { return files_.folder(); }

 private:
  // Counts the nested quiet runs for as long as it lives.
  class Quiet {
   public:
    explicit Quiet(int& depth) : depth_(depth) { ++depth_; }
    ~Quiet() { --depth_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

   private:
    int& depth_;
  };

  // Points the console's watch at a failure to fill, for as long as it
  // lives.
  class Watch {
   public:
    Watch(std::optional<RuntimeError>*& watch, std::optional<RuntimeError>& failure)
        : watch_(watch), outer_(watch) {
      watch_ = &failure;
    }
    ~Watch() { watch_ = outer_; }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

   private:
    std::optional<RuntimeError>*& watch_;
    std::optional<RuntimeError>* outer_;
  };

  void check_stop();
  // Ends the program: throws ProgramStop.
  [[noreturn]] void stop(int exit_code);
  // Runs an operation that may fail: its failure goes to the error box.
  template <typename Operation>
  void guarded(Operation&& operation);
  std::string read_entry(bool number);

  ConsoleIO& io_;
  Host& host_;
  FileTable files_;
  Random24 random_;
  std::uint64_t errors_raised_ = 0;
  std::uint64_t errors_before_file_work_ = 0;
  int quiet_ = 0;
  std::optional<RuntimeError>* watch_ = nullptr;
};

}  // namespace kestrel
