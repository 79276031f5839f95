#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>
#include <vector>

namespace kestrel {

inline constexpr int kSampleRate = 44100;
inline constexpr int kChannels = 2;
// A quarter note at tempo 120.
inline constexpr int kNoteFrames = kSampleRate / 2;
// Each note sounds for 7/8 of its length.
inline constexpr int kSoundingFrames = kNoteFrames * 7 / 8;

// The pitch of a note letter a to g in octave 4, where A is 1760 Hz; 0 for
// anything else.
double note_frequency(char letter);

// Note letters as quarter notes: 16-bit stereo samples at 44100 Hz,
// interleaved left and right. Other characters are skipped.
std::vector<std::int16_t> render_tune(std::string_view notes);

// Samples waiting to be played, filled by the game thread and drained by a
// sound output.
class TuneStream {
 public:
  using Clock = std::chrono::steady_clock;

  void push(const std::vector<std::int16_t>& samples);
  // Moves up to `count` samples into `out`; returns how many were moved.
  std::size_t pull(std::int16_t* out, std::size_t count);
  std::size_t queued() const;

  // For the sound output, so that it sleeps while nothing plays: blocks until
  // samples are queued, the stream is closed or the deadline passes.
  void wait_for_samples(Clock::time_point deadline);
  // Blocks until the stream is closed or the deadline passes.
  void wait_for_close(Clock::time_point deadline);
  // Wakes every wait for good: the sound output is shutting down.
  void close();
  bool closed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::int16_t> samples_;
  bool closed_ = false;
};

}  // namespace kestrel
