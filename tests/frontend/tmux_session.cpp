/*
 * Drives a program inside a detached tmux server on its own socket. Each action prefixes `tmux -S
 * socket` and goes through run, which throws on failure or after 20 s. Captures come from
 * capture-pane with escape sequences kept. parse_capture walks that output, carrying SGR colour
 * state across rows, and builds parallel row, foreground and background strings with one hex digit
 * per character. wait_for and wait_for_text poll every 20 ms until a predicate holds or time runs
 * out, and give back the last capture rather than failing. The constructor registers the socket
 * with leftovers before the server starts, and the destructor kills the server before
 * unregistering it.
 */
#include "tmux_session.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/command_output.h"
#include "support/leftovers.h"

namespace kestrel::testing {

namespace {

// Shared by wait_for and wait_for_file, so a wait can overshoot its deadline by up to one interval
// plus one capture.
constexpr auto kPollEvery = std::chrono::milliseconds(20);

// Runs a program with its arguments and gives what it printed; throws when
// it fails or takes longer than 20 s.
std::string run(const std::vector<std::string>& args, bool quiet = false) {
  if (std::optional<std::string> output = command_output(args, quiet, std::chrono::seconds(20))) {
    return *output;
  }
  // Names only the program and its first argument, so a failed tmux call reports "failed: tmux
  // -S".
  throw std::runtime_error("failed: " + args[0] + " " + (args.size() > 1 ? args[1] : ""));
}

// The PC colour of an ANSI colour number 0 to 15.
int pc_colour(int ansi) {
  constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // The low three bits index the table and bit 8 carries over unchanged: ansi 9 gives kPc[1] + 8 =
  // 12, and ansi 6 gives kPc[6] = 3.
  return kPc[ansi & 7] + (ansi & 8);
}

char hex_digit(int colour) {
  // -1 is the terminal's own colour and becomes '?'; otherwise the low four bits pick the digit,
  // so 12 becomes 'c'.
  return colour < 0 ? '?' : "0123456789abcdef"[colour & 15];
}

// Applies the parameters of one SGR sequence.
void apply_sgr(std::string_view params, int& fg, int& bg) {
  std::vector<int> values;
  std::istringstream in{std::string(params)};
  for (std::string value; std::getline(in, value, ';');) {
    // An empty field counts as 0, so "ESC[;31m" reads as 0 then 31, a reset followed by a
    // foreground.
    values.push_back(value.empty() ? 0 : std::stoi(value));
  }
  // A bare "ESC[m" yields no fields at all and means a full reset, like 0.
  if (values.empty()) values.push_back(0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) {
      fg = bg = -1;
    } else if (v >= 30 && v <= 37) {
      fg = pc_colour(v - 30);
    } else if (v >= 90 && v <= 97) {
      // 90 to 97 are the bright foregrounds, ANSI 8 to 15, so 91 gives pc_colour(9) = 12.
      fg = pc_colour(v - 90 + 8);
    } else if (v == 39) {
      fg = -1;
    } else if (v >= 40 && v <= 47) {
      bg = pc_colour(v - 40);
    } else if (v >= 100 && v <= 107) {
      bg = pc_colour(v - 100 + 8);
    } else if (v == 49) {
      bg = -1;
    } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
      const int colour = values[i + 2] < 16 ? pc_colour(values[i + 2]) : -1;
      (v == 38 ? fg : bg) = colour;
      // Skips the 5 and the index so neither is taken as a code of its own.
      i += 2;
    }
  }
}

}  // namespace

std::string PaneCapture::text() const {
  std::vector<std::string> lines;
  // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row becomes
  // empty.
  for (const std::string& row : rows) lines.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string text;
  // Every kept line ends in a newline, so a capture with no text gives an empty string.
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

PaneCapture parse_capture(std::string_view output) {
  PaneCapture capture;
  // tmux carries the colours on from one row to the next.
  int fg = -1, bg = -1;
  std::string row, fgs, bgs;
  for (std::size_t i = 0; i < output.size();) {
    const char c = output[i];
    // Only ESC followed by '[' is parsed as a sequence; a lone ESC falls through and is stored as
    // a cell.
    if (c == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
      const std::size_t end =
          output.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ@abcdefghijklmnopqrstuvwxyz", i + 2);
      if (end == std::string_view::npos) break;
      // Only sequences ending in 'm' change colours; any other sequence is skipped without effect.
      if (output[end] == 'm') apply_sgr(output.substr(i + 2, end - i - 2), fg, bg);
      i = end + 1;
    } else if (c == '\n') {
      // Rows are stored only at a newline, so text after the last newline is not kept.
      capture.rows.push_back(row);
      capture.foregrounds.push_back(fgs);
      capture.backgrounds.push_back(bgs);
      row.clear(), fgs.clear(), bgs.clear();
      ++i;
    } else {
      // One character: its UTF-8 lead byte and continuation bytes.
      std::size_t length = 1;
      while (i + length < output.size() && (output[i + length] & 0xC0) == 0x80) ++length;
      // A multibyte character is one cell, so row can hold more bytes than fgs and bgs hold
      // digits: é adds two bytes to row but one digit to each.
      row.append(output.substr(i, length));
      fgs += hex_digit(fg);
      bgs += hex_digit(bg);
      i += length;
    }
  }
  return capture;
}

TmuxSession::TmuxSession(const std::filesystem::path& socket, std::string_view command, int columns,
                         int rows)
    : socket_(socket) {
  // Registered before new-session runs, so the socket is already watched if that call throws.
  leftovers().watch_tmux_server(socket_);
  // -f /dev/null keeps any tmux configuration file out of the session, and -d starts it detached
  // at the given size.
  tmux({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns), "-y",
        std::to_string(rows), std::string(command)});
}

TmuxSession::~TmuxSession() {
  // Built by hand rather than through tmux(), so that run can be called quietly.
  std::vector<std::string> args = {"tmux", "-S", socket_.string(), "kill-server"};
  // An exception escaping a destructor would end the process, so a failed kill is swallowed.
  try {
    run(args, true);
  } catch (const std::exception&) {
    // The server had already gone with its last pane.
  }
  // Runs only after kill-server has returned or timed out.
  leftovers().forget_tmux_server(socket_);
}

std::string TmuxSession::tmux(std::vector<std::string> args) {
  args.insert(args.begin(), {"tmux", "-S", socket_.string()});
  return run(args);
}

void TmuxSession::type(std::string_view text) {
  // -l sends the text literally, so "Enter" is typed as five letters rather than pressed.
  tmux({"send-keys", "-l", std::string(text)});
}

void TmuxSession::press(std::string_view key_name) {
  tmux({"send-keys", std::string(key_name)});
}

void TmuxSession::resize(int columns, int rows) {
  tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxSession::display(std::string_view format) {
  std::string shown = tmux({"display-message", "-p", std::string(format)});
  // Removes only the one newline that -p appends.
  if (shown.ends_with('\n')) shown.pop_back();
  return shown;
}

PaneCapture TmuxSession::capture() {
  // -e keeps the escape sequences that parse_capture reads colours from, and -N keeps trailing
  // spaces, so each row keeps its full width.
  return parse_capture(tmux({"capture-pane", "-p", "-e", "-N"}));
}

PaneCapture TmuxSession::wait_for(const std::function<bool(const PaneCapture&)>& done,
                                  Seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Captures once before the first check, so a zero or past timeout still gives a real capture.
  PaneCapture last = capture();
  while (!done(last) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollEvery);
    last = capture();
  }
  return last;
}

PaneCapture TmuxSession::wait_for_text(std::string_view text, Seconds timeout) {
  // The text must match text() exactly: each line ends in a newline, with no trailing blanks and
  // no blank rows at the bottom.
  return wait_for([&](const PaneCapture& c) { return c.text() == text; }, timeout);
}

std::string wait_for_file(const std::filesystem::path& path, TmuxSession::Seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::ifstream in(path, std::ios::binary);
    std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Returns as soon as any byte is there, which can be before the writer has finished. A missing
    // file reads as empty, and at the deadline an empty string is returned rather than an error.
    if (!contents.empty() || std::chrono::steady_clock::now() >= deadline) return contents;
    std::this_thread::sleep_for(kPollEvery);
  }
}

}  // namespace kestrel::testing
