// Plays the notes given as its first argument through the sound output and
// ends once they have been played: exit code 0, or that of a sound device
// that cannot open. A second argument "quiet" opens the output quietly.
#include <chrono>
#include <string_view>
#include <thread>

#include "console/tune.h"
#include "frontend/sound/sound_output.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  kestrel::TuneStream tune;
  const bool quiet = argc > 2 && std::string_view(argv[2]) == "quiet";
  kestrel::SoundOpen opened = kestrel::SoundOpen::Ok;
  auto sound = kestrel::SoundOutput::open(tune, quiet, opened);
  if (opened == kestrel::SoundOpen::NoDevice) return kestrel::kExitNoSoundDevice;
  if (opened == kestrel::SoundOpen::NoContext) return kestrel::kExitNoSoundContext;
  tune.push(kestrel::render_tune(argv[1]));
  while (tune.queued() > 0 || !sound->idle()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}
