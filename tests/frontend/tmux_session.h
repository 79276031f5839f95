#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::testing {

// What a tmux pane shows: each row's text (UTF-8) and each cell's colours as
// the PC's colour numbers, one hex digit a cell ('?' for the terminal's own).
struct PaneCapture {
  std::vector<std::string> rows;
  std::vector<std::string> foregrounds;
  std::vector<std::string> backgrounds;

  // The rows without their trailing blanks, one a line, without the empty
  // rows at the bottom.
  std::string text() const;
};

// Turns the output of `capture-pane -p -e -N` into a capture.
PaneCapture parse_capture(std::string_view output);

// A shell command running in a detached tmux pane of its own tmux server,
// which goes away with it, or with the test's process should that end first
// (support/leftovers.h).
class TmuxSession {
 public:
  using Seconds = std::chrono::duration<double>;

  TmuxSession(const std::filesystem::path& socket, std::string_view command, int columns = 80,
              int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Types the text as it stands.
  void type(std::string_view text);
  // Presses keys by tmux's names ("Enter", "BSpace", "C-c").
  void press(std::string_view key_name);
  void resize(int columns, int rows);
  // What tmux makes of a format, such as "#{alternate_on}", for the pane.
  std::string display(std::string_view format);
  PaneCapture capture();
  // Captures until `done` holds or the time is up; gives the last capture.
  PaneCapture wait_for(const std::function<bool(const PaneCapture&)>& done,
                       Seconds timeout = Seconds(15));
  PaneCapture wait_for_text(std::string_view text, Seconds timeout = Seconds(15));

 private:
  std::string tmux(std::vector<std::string> args);

  std::filesystem::path socket_;
};

// Waits until the file exists and is not empty, then gives its contents.
std::string wait_for_file(const std::filesystem::path& path,
                          TmuxSession::Seconds timeout = TmuxSession::Seconds(15));

}  // namespace kestrel::testing
