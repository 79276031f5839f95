#pragma once

#include <string>

namespace kestrel {

// What the terminal's description (its TERM) says, kept apart from the rest
// of the curses code because the description's header defines short macros
// such as `lines` and `columns`.

// Why the game cannot be shown on the terminal that TERM names; empty when it
// can. Looked up before curses starts, so that nothing is sent to a terminal
// that is refused.
std::string terminal_type_problem();

// Once curses has started: the text that gives the terminal back as a shell
// expects it (plain colours, the cursor keys as they were, the cursor shown,
// full-screen mode left).
std::string terminal_leaving_text();

}  // namespace kestrel
