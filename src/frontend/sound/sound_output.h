#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "console/tune.h"

namespace kestrel {

// Exit codes of a program that cannot play its tunes.
inline constexpr int kExitNoSoundDevice = 111;
inline constexpr int kExitNoSoundContext = 222;

enum class SoundOpen { Ok, NoDevice, NoContext };

// The tunes on the default sound device through OpenAL Soft: one context, and
// one source streaming 16-bit stereo at 44100 Hz through four queued buffers,
// fed from the tune stream by a thread of its own. That thread sleeps while no
// tune plays.
class SoundOutput {
 public:
  // Opens the default device and starts feeding it from `tune`. `result` says
  // why nothing came back. When `quiet`, whatever the sound library prints
  // goes nowhere until the output closes, so that it cannot spoil a terminal.
  static std::unique_ptr<SoundOutput> open(TuneStream& tune, bool quiet, SoundOpen& result);

  // Stops the feed and closes the device; a tune still playing is cut off.
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // True while nothing is queued to play: the stream is empty and every
  // buffer has been played.
  bool idle() const { return idle_; }

  struct Device;

 private:
  SoundOutput(TuneStream& tune, std::unique_ptr<Device> device);
  void feed();

  TuneStream& tune_;
  std::unique_ptr<Device> device_;
  std::atomic<bool> idle_{true};
  std::thread feeder_;
};

}  // namespace kestrel
