/*
 * Turns a note string into 16-bit square-wave samples and hands them from the game thread to an
 * audio consumer through a mutex-guarded buffer. Each recognised letter gives kNoteFrames frames,
 * sounding for kSoundingFrames and silent after; other characters are skipped. push appends and
 * wakes waiters, and pull takes up to the requested count from the front. close wakes both waits,
 * and nothing shown reopens the stream.
 */
#include "console/tune.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

double note_frequency(char letter) {
  // Semitones from A within the octave that starts at C.
  int semitones = 0;
  switch (letter) {
    case 'c':
    case 'C':
      semitones = -9;
      break;
    case 'd':
    case 'D':
      semitones = -7;
      break;
    case 'e':
    case 'E':
      semitones = -5;
      break;
    case 'f':
    case 'F':
      semitones = -4;
      break;
    case 'g':
    case 'G':
      semitones = -2;
      break;
    case 'a':
    case 'A':
      semitones = 0;
      break;
    case 'b':
    case 'B':
      semitones = 2;
      break;
    default:
      return 0;
  }
  // A is 1760 Hz and each semitone multiplies by 2^(1/12); C, nine semitones below, gives about
  // 1046.5 Hz.
  return 1760.0 * std::pow(2.0, semitones / 12.0);
}

std::vector<std::int16_t> render_tune(std::string_view notes) {
  constexpr std::int16_t kAmplitude = 6000;
  std::vector<std::int16_t> samples;
  for (char letter : notes) {
    const double frequency = note_frequency(letter);
    if (frequency == 0) continue;
    for (int frame = 0; frame < kNoteFrames; ++frame) {
      std::int16_t value = 0;
      if (frame < kSoundingFrames) {
        // A square wave, like a speaker's beep.
        const double phase = std::fmod(frame * frequency / kSampleRate, 1.0);
        value = phase < 0.5 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
      }
      // Each frame stores two equal samples, so one note adds 2 × kNoteFrames entries.
      samples.push_back(value);
      samples.push_back(value);
    }
  }
  return samples;
}

void TuneStream::push(const std::vector<std::int16_t>& samples) {
  std::lock_guard lock(mutex_);
  samples_.insert(samples_.end(), samples.begin(), samples.end());
  changed_.notify_all();
}

std::size_t TuneStream::pull(std::int16_t* out, std::size_t count) {
  std::lock_guard lock(mutex_);
  // count is in samples; when fewer are queued, only those are moved, and the return tells the
  // caller how many were written to out.
  const std::size_t moved = std::min(count, samples_.size());
  std::copy_n(samples_.begin(), moved, out);
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(moved));
  return moved;
}

std::size_t TuneStream::queued() const {
  std::lock_guard lock(mutex_);
  return samples_.size();
}

void TuneStream::wait_for_samples(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline, [&] { return closed_ || !samples_.empty(); });
}

void TuneStream::wait_for_close(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline, [&] { return closed_; });
}

void TuneStream::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

bool TuneStream::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace kestrel
