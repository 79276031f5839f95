#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "game/state.h"

namespace kestrel::testing {

// The main screen of a first new game.
inline constexpr std::string_view kFreshMainScreen =
    " 12 continues left |score: 0\n"
    "create 3 spells\n"
    "1 - choose type\n"
    "2 - choose power and build spell\n"
    "=======================================\n"
    "spell 1:|type: needs: 0 MP\n"
    "spell 2:|type: needs: 0 MP\n"
    "spell 3:|type: needs: 0 MP\n"
    "=======================================\n"
    "3 - go to shop\n"
    "4 - level up | total blessings 0\n"
    "=======================================\n"
    "---------------------------------------\n"
    "5 - start battle\n"
    "========6 - check or use items=========\n"
    "========7 - check other stats==========\n"
    "8 - save game\n"
    "9 - load a new saved game\n"
    "0 - end game and go to scoreboard\n";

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

// A player with a distinct value in every variable that a save holds, and the
// pair that saving him must give.
GameState full_player();
std::string full_text_half();
std::string full_binary_half();

// Writes a file in `folder`.
void put_file(const std::filesystem::path& folder, std::string_view name, std::string_view bytes);

}  // namespace kestrel::testing
