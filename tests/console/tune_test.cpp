#include "console/tune.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "support/headless.h"

namespace kestrel {
namespace {

// Counts the rising edges of the left channel in frames [from, to).
int rising_edges(const std::vector<std::int16_t>& samples, int from, int to) {
  int edges = 0;
  for (int f = from + 1; f < to; ++f) {
    if (samples[2 * f - 2] < 0 && samples[2 * f] >= 0) ++edges;
  }
  return edges;
}

TEST(Tune, NotesAreQuarterNotesSoundingSevenEighths) {
  const std::vector<std::int16_t> samples = render_tune("ac");
  ASSERT_EQ(samples.size(), 2u * 2 * 22050);
  // A sounds at 1760 Hz for 0.4375 s: about 770 cycles.
  EXPECT_NEAR(rising_edges(samples, 0, kSoundingFrames), 1760 * 0.4375, 2);
  // Then an eighth of the note is silence, in both channels.
  for (int f = kSoundingFrames; f < kNoteFrames; ++f) {
    ASSERT_EQ(samples[2 * f], 0);
    ASSERT_EQ(samples[2 * f + 1], 0);
  }
  // C of the same octave lies nine semitones below A.
  EXPECT_NEAR(rising_edges(samples, kNoteFrames, kNoteFrames + kSoundingFrames),
              1760 * std::pow(2.0, -9 / 12.0) * 0.4375, 2);
}

TEST(Tune, PitchesOfTheOctave) {
  EXPECT_DOUBLE_EQ(note_frequency('a'), 1760.0);
  EXPECT_NEAR(note_frequency('b'), 1975.53, 0.01);
  EXPECT_NEAR(note_frequency('c'), 1046.50, 0.01);
  EXPECT_NEAR(note_frequency('g'), 1567.98, 0.01);
  EXPECT_EQ(note_frequency('h'), 0.0);
}

TEST(PlayMusic, HandsTheTuneOverAndReturnsShortlyBeforeItsEnd) {
  testing::Session s([](Game& g) { g.con.play_music("ffdca"); });
  s.run();
  EXPECT_EQ(s.take_tune(), render_tune("ffdca"));
  EXPECT_NEAR(s.waited(), 2.5 - 0.25, 1e-9);
}

TEST(TuneStream, AWaitingSoundOutputWakesAtAPushAndAtClose) {
  using namespace std::chrono_literals;
  TuneStream tune;
  const auto far = TuneStream::Clock::now() + 1h;
  std::thread game([&] { tune.push(render_tune("a")); });
  tune.wait_for_samples(far);
  game.join();
  EXPECT_EQ(tune.queued(), 2u * kNoteFrames);

  std::int16_t sink[4];
  while (tune.pull(sink, 4) > 0) {
  }
  std::thread closer([&] { tune.close(); });
  tune.wait_for_samples(far);
  tune.wait_for_close(far);
  closer.join();
  EXPECT_TRUE(tune.closed());
}

}  // namespace
}  // namespace kestrel
