// The sound output through OpenAL Soft: a tune recorded by its wave writer,
// a device that rests between tunes, one that goes away, and what happens
// when no sound device opens.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "console/tune.h"
#include "frontend/sound/sound_output.h"
#include "support/headless.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::EnvironmentChanges;
using testing::run_to_end;
using testing::TempFolder;

// An OpenAL Soft configuration that plays into a WAV file. This OpenAL Soft's
// wave writer writes over its own header when the device wakes from a rest
// that followed mixing. The device rests from its opening until the first
// tune, so a recording is good up to its first rest after a tune.
EnvironmentChanges recording_to(const fs::path& folder, const fs::path& wave_file) {
  const fs::path config = folder / "alsoft.conf";
  testing::write_file(config,
                      "drivers = wave\n"
                      "sample-type = int16\n"
                      "channels = stereo\n"
                      "frequency = 44100\n"
                      "[wave]\n"
                      "file = " +
                          wave_file.string() + "\n");
  return {{"ALSOFT_CONF", config.string()}, {"ALSOFT_DRIVERS", std::nullopt}};
}

std::uint32_t little_endian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

struct Recording {
  int channels = 0, rate = 0, bits = 0;
  std::vector<std::int16_t> left;
};

Recording read_wave(const std::string& file) {
  Recording wave;
  if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WAVE") != 0) {
    return wave;
  }
  for (std::size_t at = 12; at + 8 <= file.size();) {
    const std::string id = file.substr(at, 4);
    const std::size_t size = little_endian(file, at + 4, 4);
    const std::size_t body = at + 8;
    if (id == "fmt ") {
      wave.channels = static_cast<int>(little_endian(file, body + 2, 2));
      wave.rate = static_cast<int>(little_endian(file, body + 4, 4));
      wave.bits = static_cast<int>(little_endian(file, body + 14, 2));
    } else if (id == "data" && wave.channels > 0) {
      const std::size_t frame_bytes = 2 * static_cast<std::size_t>(wave.channels);
      for (std::size_t f = body; f + frame_bytes <= std::min(file.size(), body + size);
           f += frame_bytes) {
        wave.left.push_back(static_cast<std::int16_t>(little_endian(file, f, 2)));
      }
    }
    at = body + size + (size & 1);
  }
  return wave;
}

// A stretch of sound between silences, in frames.
struct Sounding {
  std::size_t start, length;
  int rising_edges;
};

std::vector<Sounding> soundings(const std::vector<std::int16_t>& samples) {
  constexpr int kLoud = 1000;
  std::vector<Sounding> found;
  for (std::size_t f = 0; f < samples.size(); ++f) {
    if (std::abs(samples[f]) < kLoud) continue;
    if (found.empty() || f > found.back().start + found.back().length) {
      found.push_back({f, 0, 0});
    }
    Sounding& sound = found.back();
    sound.length = f + 1 - sound.start;
    if (f > 0 && samples[f - 1] < 0 && samples[f] >= 0) ++sound.rising_edges;
  }
  return found;
}

TEST(Sound, ATuneRecordedByTheWaveWriterKeepsEachNotesPitchAndLength) {
  TempFolder folder;
  const fs::path wave_file = folder.path() / "tune.wav";
  const std::string notes = "cdefgab";
  const auto played =
      run_to_end({KESTREL_SOUND_PROBE, notes}, recording_to(folder.path(), wave_file));
  ASSERT_EQ(played.exit_code, 0) << played.output;

  const Recording wave = read_wave(testing::read_file(wave_file));
  ASSERT_EQ(wave.channels, 2);
  ASSERT_EQ(wave.rate, kSampleRate);
  ASSERT_EQ(wave.bits, 16);
  const std::vector<Sounding> sounds = soundings(wave.left);
  ASSERT_EQ(sounds.size(), notes.size());

  // Within 5 ms: the device starts a source softly, over a few samples.
  constexpr double kFramesOff = 0.005 * kSampleRate;
  constexpr double kSilence = kNoteFrames - kSoundingFrames;  // an eighth of the note
  for (std::size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(notes.substr(i, 1));
    const Sounding& sound = sounds[i];
    EXPECT_NEAR(static_cast<double>(sound.length), kSoundingFrames, kFramesOff);
    const double seconds = static_cast<double>(sound.length) / kSampleRate;
    const double pitch = sound.rising_edges / seconds;
    EXPECT_NEAR(pitch, note_frequency(notes[i]), note_frequency(notes[i]) * 0.005);
    const std::size_t silence_end = i + 1 < sounds.size() ? sounds[i + 1].start : wave.left.size();
    const double silence = static_cast<double>(silence_end - sound.start - sound.length);
    if (i + 1 < sounds.size()) {
      EXPECT_NEAR(silence, kSilence, kFramesOff);
    } else {
      EXPECT_GE(silence, kSilence - kFramesOff);
    }
  }
}

// What the sound probe reported: for each `rest`, whether the device rested
// and how many threads the sound library had; for each tune, how long it
// took, the most threads the library had while it played and how often the
// feeder woke.
struct ProbeReport {
  struct Rest {
    bool resting;
    int threads;
  };
  struct Tune {
    double seconds;
    int threads;
    long wakes;
  };
  std::vector<Rest> rests;
  std::vector<Tune> tunes;
  bool lost = false;
};

ProbeReport read_report(const std::string& output) {
  ProbeReport report;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    char state[16] = {};
    ProbeReport::Rest rest{};
    ProbeReport::Tune tune{};
    if (std::sscanf(line.c_str(), "rest: %15[a-z], library threads %d", state, &rest.threads) ==
        2) {
      rest.resting = std::string(state) == "resting";
      report.rests.push_back(rest);
    } else if (std::sscanf(line.c_str(),
                           "tune %*s %lf seconds, library threads up to %d, feeder woke %ld",
                           &tune.seconds, &tune.threads, &tune.wakes) == 3) {
      report.tunes.push_back(tune);
    } else if (line == "lost") {
      report.lost = true;
    }
  }
  return report;
}

double tune_seconds(const std::string& notes) {
  return static_cast<double>(notes.size() * kNoteFrames) / kSampleRate;
}

// OpenAL Soft's null device mixes as a real one does, into nothing.
TEST(Sound, TheDeviceRestsWhileNoTunePlaysAndWakesForTheWholeOfTheNext) {
  const std::string first = "cde", second = "gab";
  const auto played = run_to_end({KESTREL_SOUND_PROBE, "rest", first, "rest", second, "rest"},
                                 {{"ALSOFT_DRIVERS", "null"}, {"ALSOFT_CONF", "/dev/null"}});
  ASSERT_EQ(played.exit_code, 0) << played.output;
  const ProbeReport report = read_report(played.output);
  ASSERT_EQ(report.rests.size(), 3u) << played.output;
  ASSERT_EQ(report.tunes.size(), 2u) << played.output;
  const int resting_threads = report.rests[0].threads;
  for (const ProbeReport::Rest& rest : report.rests) {
    EXPECT_TRUE(rest.resting) << played.output;
    EXPECT_EQ(rest.threads, resting_threads) << played.output;
  }
  // The mixing thread is there only while a tune plays, and each tune plays
  // for its whole length, without a gap.
  for (const ProbeReport::Tune& tune : report.tunes) {
    EXPECT_GT(tune.threads, resting_threads) << played.output;
    EXPECT_GE(tune.seconds, tune_seconds(first) - 0.01) << played.output;
    EXPECT_LT(tune.seconds, tune_seconds(first) + 1.0) << played.output;
  }
}

TEST(Sound, ALostDeviceLeavesTheGameSilentAndTheFeederAsleep) {
  TempFolder folder;
  // The wave writer fails to write past 100000 bytes, half a second into the
  // first tune, and loses its device.
  const std::string tune = "cdefgabcdefgab";
  const auto played =
      run_to_end({KESTREL_SOUND_PROBE, "limit=100000", tune, tune},
                 recording_to(folder.path(), folder.path() / "tune.wav"));
  ASSERT_EQ(played.exit_code, 0) << played.output;
  EXPECT_NE(played.output.find("kestrel: the sound device went away; the game goes on without sound"),
            std::string::npos)
      << played.output;
  const ProbeReport report = read_report(played.output);
  EXPECT_TRUE(report.lost) << played.output;
  ASSERT_EQ(report.tunes.size(), 2u) << played.output;
  // Tunes go nowhere at once: the feeder wakes for one and sleeps again.
  EXPECT_LT(report.tunes[0].seconds, tune_seconds(tune) / 2) << played.output;
  EXPECT_LT(report.tunes[1].seconds, 1.0) << played.output;
  EXPECT_LE(report.tunes[1].wakes, 3) << played.output;
}

// A wave writer that cannot open its file is a sound device that cannot open.
EnvironmentChanges no_sound_device(const TempFolder& folder) {
  return recording_to(folder.path(), folder.path() / "missing" / "tune.wav");
}

TEST(Sound, WithNoSoundDeviceTheProgramEndsWith111BeforeTryingItsWindow) {
  TempFolder folder;
  EnvironmentChanges environment = no_sound_device(folder);
  // A display that cannot open would end it with 1.
  environment.push_back({"DISPLAY", ":65000"});
  const auto ended = run_to_end({KESTREL_PROGRAM}, environment);
  EXPECT_EQ(ended.exit_code, kExitNoSoundDevice) << ended.output;
}

TEST(Sound, AQuietOutputLetsNothingTheSoundLibraryPrintsThrough) {
  TempFolder folder;
  const auto loud = run_to_end({KESTREL_SOUND_PROBE, "a"}, no_sound_device(folder));
  EXPECT_EQ(loud.exit_code, kExitNoSoundDevice);
  EXPECT_NE(loud.output, "");
  const auto quiet = run_to_end({KESTREL_SOUND_PROBE, "quiet", "a"}, no_sound_device(folder));
  EXPECT_EQ(quiet.exit_code, kExitNoSoundDevice);
  EXPECT_EQ(quiet.output, "");
}

}  // namespace
}  // namespace kestrel
