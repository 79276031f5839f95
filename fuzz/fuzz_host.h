#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "console/console.h"
#include "fuzz_folder.h"
#include "game/game.h"

namespace kestrel::fuzz {

// Runs steps on the fuzzer's own thread: a fixed clock, Yes to every error
// box, and the scripted keys typed whenever the game waits; then a stop, but
// for a pause, which runs out.
class Host : public kestrel::Host {
 public:
  explicit Host(std::string keys = {}) : keys_(std::move(keys)) {}
  double seconds_since_midnight() override { return 36000.0; }
  void idle_poll(ConsoleIO& io) override { type_next(io); }
  void wait_for_press(ConsoleIO& io, double seconds) override {
    if (seconds <= 0 || next_ < keys_.size()) type_next(io);
  }
  void sleep(ConsoleIO&, double) override {}
  bool error_box(ConsoleIO&, const RuntimeError&) override { return true; }
  // The fuzzer's folder is thrown away: nothing needs to reach the disk.
  bool syncs_files() const override { return false; }

 private:
  void type_next(ConsoleIO& io) {
    if (next_ < keys_.size()) {
      io.keys.press(std::string(1, keys_[next_++]));
    } else {
      io.keys.request_stop();
    }
  }
  std::string keys_;
  std::size_t next_ = 0;
};

inline void write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The input split in two at its first 0xFF 0x00 pair (or its middle).
inline std::pair<std::string_view, std::string_view> halves(const std::uint8_t* data,
                                                            std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const auto cut = all.find(std::string_view("\xff\x00", 2));
  if (cut == std::string_view::npos) return {all.substr(0, size / 2), all.substr(size / 2)};
  return {all.substr(0, cut), all.substr(cut + 2)};
}

}  // namespace kestrel::fuzz
