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
// fed from the tune stream by a thread of its own ("kestrel sound"). That
// thread sleeps while no tune plays, and the device rests (it mixes nothing)
// until the first tune comes, and from a moment after a tune ends until the
// next one.
//
// A device that goes away (unplugged headphones) or a buffer the library
// fails to take leaves the game silent: from then on the thread drops the
// tunes it is given and sleeps in between. The game never waits for it.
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
  // True while the device rests: nothing has played for a while.
  bool resting() const { return resting_; }
  // True once the device has gone away or failed: the game goes on silent.
  bool lost() const { return lost_; }

  struct Device;

 private:
  SoundOutput(TuneStream& tune, std::unique_ptr<Device> device);
  // The feeder's loop, and its steps.
  void feed();
  // A lost device plays nothing: the tunes that still come go nowhere, so
  // that nothing piles up, and the feeder sleeps until the next one.
  void drop_tunes();
  // Takes back the buffers the source has played.
  void take_back_played_buffers();
  // Fills the free buffers from the stream and queues them on the source;
  // true while any buffer is queued.
  bool queue_samples();
  // Keeps the source playing and the device awake.
  void play_queued();
  // When the library has failed or the device has gone away since the last
  // look, the output goes silent: true then.
  bool go_silent_on_failure();
  // Sleeps until the next tune comes; a moment after a tune has ended, the
  // device rests.
  void wait_for_next_tune();

  void rest(bool on);
  void go_silent(const char* why);

  TuneStream& tune_;
  std::unique_ptr<Device> device_;
  std::atomic<bool> idle_{true};
  std::atomic<bool> resting_{false};
  std::atomic<bool> lost_{false};
  std::thread feeder_;
};

}  // namespace kestrel
