/*
 * Asks the terminfo description that TERM names two things: whether it can address the cursor,
 * checked on a description loaded and freed again before curses starts, and the text its four
 * leaving capabilities expand to, gathered through tputs into one string.
 */
#include "frontend/terminal/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace kestrel {

namespace {

// tigetstr gives null or (char*)-1 for an absent or non-string capability.
bool present(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

std::string* g_collected = nullptr;

int collect(int c) {
  g_collected->push_back(static_cast<char>(c));
  return c;
}

}  // namespace

std::string terminal_type_problem() {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    return "cannot use this terminal (is TERM set?)";
  }
  // Without cursor addressing the screen can only be written line after line.
  const bool addressable = present(tigetstr("cup"));
  del_curterm(cur_term);
  if (addressable) return {};
  const char* name = std::getenv("TERM");
  return std::string("this terminal (TERM=") + (name ? name : "") +
         ") cannot move its cursor, which the game needs";
}

std::string terminal_leaving_text() {
  std::string text;
  g_collected = &text;
  for (const char* name : {"sgr0", "rmkx", "cnorm", "rmcup"}) {
    const char* capability = tigetstr(name);
    if (present(capability)) tputs(capability, 1, collect);
  }
  g_collected = nullptr;
  return text;
}

}  // namespace kestrel
