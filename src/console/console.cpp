/*
 * Console turns the game's screen, keyboard, clock, random and file requests into calls on
 * ConsoleIO, Host and FileTable. Each operation begins with check_stop, which gives the host its
 * per-operation turn and then throws ProgramStop through stop when a stop is queued. Operations
 * that can fail run inside guarded, which sends a RuntimeError to raise. raise records it for an
 * active first_failure watch, returns at once under quietly, and otherwise counts it and asks the
 * host's error box, stopping on No. That count decides whether end_file_work keeps what a piece of
 * file work wrote.
 */
#include "console/console.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "console/line_editor.h"

namespace kestrel {

namespace {
// play_music hands the whole tune to the sound output and returns this long
// before its end.
constexpr double kTuneReturnEarly = 0.25;
constexpr double kTimerTicksPerSecond = 18.2;
}  // namespace

// The stop callback holds io by reference, so the ConsoleIO must outlive the file table; it lets
// long reads and copies throw ProgramStop partway through.
Console::Console(ConsoleIO& io, Host& host, std::filesystem::path folder)
    : io_(io),
      host_(host),
      files_(std::move(folder),
             {.stop_requested = [&io] { return io.keys.stop_requested(); },
              .sync = host.syncs_files()}) {}

void Console::check_stop() {
  host_.operation_begins(io_);
  if (io_.keys.stop_requested()) stop(0);
}

void Console::raise(const RuntimeError& error) {
  // The watch records only the first failure, and does so even under quietly, since this comes
  // before the quiet check; a read past the end is left out because read_whole_line already
  // empties its target.
  if (watch_ != nullptr && !*watch_ && error.number != error::kInputPastEndOfFile) *watch_ = error;
  // A quiet error neither shows a box nor counts in errors_raised_, so it cannot spoil a piece of
  // file work.
  if (quiet_ > 0) return;
  ++errors_raised_;
  if (!host_.error_box(io_, error)) {
    stop(kExitFailure);
  }
  // A stop requested while the box was up is still honoured after Yes.
  check_stop();
}

template <typename Operation>
void Console::guarded(Operation&& operation) {
  // Checked first, so an operation never starts once a stop is pending.
  check_stop();
  try {
    operation();
  } catch (const RuntimeError& error) {
    raise(error);
  } catch (const ProgramStop& request) {
    // A long read or copy saw a stop request.
    stop(request.exit_code);
  }
}

// Screen.

void Console::clear_screen() {
  check_stop();
  io_.screen.edit([](TextScreen& s) { s.clear(); });
}

void Console::set_colour(int foreground, int background) {
  set_foreground(foreground);
  set_background(background);
}

void Console::set_foreground(int foreground) {
  guarded([&] {
    // A colour outside 0 to 15 raises an illegal function call and leaves the screen as it was.
    if (foreground < 0 || foreground > 15) throw make_error(error::kIllegalFunctionCall);
    io_.screen.edit([&](TextScreen& s) { s.set_foreground(foreground); });
  });
}

void Console::set_background(int background) {
  guarded([&] {
    if (background < 0 || background > 15) throw make_error(error::kIllegalFunctionCall);
    io_.screen.edit([&](TextScreen& s) { s.set_background(background); });
  });
}

void Console::move_cursor(int row, int column) {
  guarded([&] {
    if (row < 1 || row > kRows || column < 1 || column > kColumns) {
      throw make_error(error::kIllegalFunctionCall);
    }
    io_.screen.edit([&](TextScreen& s) { s.move_cursor(row, column); });
  });
}

void Console::print_text(std::string_view text, bool end_line) {
  check_stop();
  io_.screen.edit([&](TextScreen& s) { s.print(text, end_line); });
}

void Console::fit_on_line(std::string_view piece) {
  check_stop();
  io_.screen.edit([&](TextScreen& s) { s.fit_on_line(piece.size()); });
}

// Keyboard.

std::string Console::poll_key() {
  check_stop();
  std::string key = io_.keys.poll();
  // Only an empty poll gives the host an idle turn, where it may feed keys or yield while a menu
  // spins.
  if (key.empty()) host_.idle_poll(io_);
  return key;
}

void Console::wait_seconds(double seconds) {
  check_stop();
  host_.wait_for_press(io_, seconds);
  // Checked again so that a stop arriving during the wait ends the program before the caller goes
  // on.
  check_stop();
}

std::string Console::read_line() {
  return read_entry(false);
}

float Console::read_number() {
  return number_value(read_entry(true));
}

std::string Console::read_entry(bool number) {
  check_stop();
  LineEditor editor(number ? LineEditor::Kind::Number : LineEditor::Kind::Text);
  // Where each character of the entry was echoed, to erase it again.
  struct Place {
    int row, col;
    std::uint64_t scrolls;
  };
  std::vector<Place> places;
  io_.screen.edit([](TextScreen& s) { s.show_cursor(true); });
  for (;;) {
    check_stop();
    const std::string key = io_.keys.poll();
    if (key.empty()) {
      host_.idle_poll(io_);
      continue;
    }
    const int column = io_.screen.read([](const TextScreen& s) { return s.column(); });
    const std::size_t before = editor.text().size();
    // After a print into the last column the cursor column is past kColumns; the editor is told
    // column 1, where the next character will land.
    switch (editor.key(key, column > kColumns ? 1 : column)) {
      case LineEditor::Effect::Ignored:
        break;
      case LineEditor::Effect::Inserted:
        io_.screen.edit([&](TextScreen& s) {
          for (char c : editor.text().substr(before)) {
            // Wrapping first means the recorded place is where the character really lands.
            s.fit_on_line(1);
            places.push_back({s.row(), s.column(), s.scroll_count()});
            s.print(std::string_view(&c, 1), false);
          }
        });
        break;
      case LineEditor::Effect::Erased:
        io_.screen.edit([&](TextScreen& s) {
          const Place place = places.back();
          places.pop_back();
          const auto scrolled = static_cast<int>(s.scroll_count() - place.scrolls);
          const int row = place.row - scrolled;
          // A character scrolled off the top is no longer shown: nothing is blanked and the cursor
          // stays put.
          if (row < 1) return;
          s.put(row, place.col,
                Cell{' ', static_cast<std::uint8_t>(s.foreground()),
                     static_cast<std::uint8_t>(s.background())});
          s.move_cursor(row, place.col);
        });
        break;
      case LineEditor::Effect::Finished:
        io_.screen.edit([](TextScreen& s) {
          s.show_cursor(false);
          // An empty print with end_line moves to the next line, as Enter would.
          s.print("", true);
        });
        return editor.text();
    }
  }
}

// Clock and random numbers.

float Console::timer_seconds() {
  check_stop();
  const double seconds = host_.seconds_since_midnight();
  // Rounded down to whole ticks: at 1.0 s there are floor(18.2) = 18 ticks, giving 18 / 18.2,
  // about 0.989 s.
  return static_cast<float>(std::floor(seconds * kTimerTicksPerSecond) / kTimerTicksPerSecond);
}

void Console::seed_random(double x) {
  check_stop();
  random_.seed(x);
}

float Console::random_fraction() {
  check_stop();
  return random_.next_fraction();
}

// Files.

namespace {
// How long a piece of file work waits between looks at the lock another
// program holds.
constexpr double kLockRetrySeconds = 0.01;
}  // namespace

void Console::begin_file_work() {
  check_stop();
  // Going on with a piece already under way keeps its error baseline, so errors from earlier steps
  // of the piece still count.
  if (files_.in_work()) return;
  // Retries every 10 ms while another program holds the lock, checking for a stop each round, so a
  // stop ends the wait.
  while (!files_.try_begin_work()) {
    host_.sleep(io_, kLockRetrySeconds);
    check_stop();
  }
  errors_before_file_work_ = errors_raised_;
}

void Console::end_file_work() {
  // The piece is kept only when no error was raised since it began; a failure in end_work itself
  // goes to the error box.
  guarded([&] { files_.end_work(errors_raised_ == errors_before_file_work_); });
}

void Console::open_file(std::string_view name, FileMode mode, int number) {
  guarded([&] {
    files_.open(name, mode, number);
  });
}

void Console::close_file(int number) {
  guarded([&] {
    files_.close(number);
  });
}

void Console::write_line(int number, std::string_view text) {
  guarded([&] {
    files_.write_line(number, text);
  });
}

void Console::read_whole_line(int number, std::string& target) {
  bool at_end = false;
  guarded([&] {
    std::optional<std::string> line = files_.read_whole_line(number);
    at_end = !line;
    if (line) target = std::move(*line);
  });
  // At the end of the file the target is emptied, and then the error shows.
  if (at_end) {
    target.clear();
    raise(make_error(error::kInputPastEndOfFile));
  }
}

void Console::read_float_at(int number, std::int64_t position, float& target) {
  guarded([&] {
    target = files_.read_float_at(number, position);
  });
}

void Console::write_float_at(int number, std::int64_t position, float value) {
  guarded([&] {
    files_.write_float_at(number, position, value);
  });
}

bool Console::file_exists(std::string_view name) {
  // Starts true, so a look that fails and returns on Yes counts as something there.
  bool exists = true;
  guarded([&] { exists = files_.exists(name); });
  return exists;
}

// Sound and the end.

void Console::play_music(std::string_view notes) {
  check_stop();
  const std::vector<std::int16_t> samples = render_tune(notes);
  io_.tune.push(samples);
  // Samples are interleaved over kChannels, so dividing by it gives frames, and frames over the
  // rate give seconds; integer division drops a partial frame.
  const double seconds = static_cast<double>(samples.size() / kChannels) / kSampleRate;
  // A tune shorter than kTuneReturnEarly returns at once.
  host_.sleep(io_, std::max(0.0, seconds - kTuneReturnEarly));
  check_stop();
}

void Console::end_program() {
  stop(0);
}

void Console::stop(int exit_code) {
  // A piece of file work under way is thrown away.
  files_.close_all();
  // ProgramStop carries the exit code up through every caller.
  throw ProgramStop{exit_code};
}

}  // namespace kestrel
