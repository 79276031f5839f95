#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "game/state.h"

namespace kestrel::testing {

// The main screen: its first line, the rows that the three spell lines take,
// and the blessings.
std::string main_screen(std::string_view first_line, std::string_view spell_rows,
                        std::string_view blessings);

// The main screen of a first new game.
extern const std::string kFreshMainScreen;

// `size` bytes, zero but for the given singles, each little-endian at a
// position counted from 1.
std::string singles_at(std::size_t size,
                       std::initializer_list<std::pair<std::int64_t, float>> values);

// The single held by 4 little-endian bytes.
float single_of(std::string_view bytes);

// Each text followed by CR LF.
std::string crlf_lines(std::initializer_list<std::string_view> lines);

// The binary half that a new game writes into a new file.
std::string new_game_binary_half();

// A player as a new game leaves him, with the continues of a new start.
void new_player(GameState& st);

// A player with a distinct value in every variable that a save holds, and the
// pair that saving him must give.
GameState full_player();
std::string full_text_half();
std::string full_binary_half();

// The text half and the binary half that saving `player` under his save file
// names writes into an empty folder.
std::pair<std::string, std::string> saved_pair(const GameState& player);

// Writes a file in `folder`.
void put_file(const std::filesystem::path& folder, std::string_view name, std::string_view bytes);

}  // namespace kestrel::testing
