#include "frontend/sound/sound_output.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

namespace kestrel {

namespace {

constexpr int kBuffers = 4;
// About 46 ms a buffer: four of them ride out a busy moment, and a tune
// starts soon after play_music hands it over.
constexpr std::size_t kBufferFrames = 2048;
// How often a playing stream looks for played buffers to refill.
constexpr auto kRefillPeriod = std::chrono::milliseconds(10);

// Sends standard error to /dev/null until destroyed.
class MutedErrors {
 public:
  MutedErrors() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~MutedErrors() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  MutedErrors(const MutedErrors&) = delete;
  MutedErrors& operator=(const MutedErrors&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

struct SoundOutput::Device {
  std::unique_ptr<MutedErrors> muted;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  ALuint source = 0;
  std::array<ALuint, kBuffers> buffers{};

  ~Device() {
    if (context != nullptr) {
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
      alDeleteSources(1, &source);
      alDeleteBuffers(kBuffers, buffers.data());
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    if (device != nullptr) alcCloseDevice(device);
  }
};

std::unique_ptr<SoundOutput> SoundOutput::open(TuneStream& tune, bool quiet, SoundOpen& result) {
  auto device = std::make_unique<Device>();
  if (quiet) device->muted = std::make_unique<MutedErrors>();

  device->device = alcOpenDevice(nullptr);
  if (device->device == nullptr) {
    result = SoundOpen::NoDevice;
    return nullptr;
  }
  const ALCint attributes[] = {ALC_FREQUENCY, kSampleRate, 0};
  device->context = alcCreateContext(device->device, attributes);
  if (device->context == nullptr || !alcMakeContextCurrent(device->context)) {
    if (device->context != nullptr) alcDestroyContext(device->context);
    device->context = nullptr;
    result = SoundOpen::NoContext;
    return nullptr;
  }
  alGenSources(1, &device->source);
  alGenBuffers(kBuffers, device->buffers.data());
  // The tune's left and right go straight to the speakers, unpanned.
  if (alIsExtensionPresent("AL_SOFT_direct_channels")) {
    alSourcei(device->source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  }
  result = SoundOpen::Ok;
  return std::unique_ptr<SoundOutput>(new SoundOutput(tune, std::move(device)));
}

SoundOutput::SoundOutput(TuneStream& tune, std::unique_ptr<Device> device)
    : tune_(tune), device_(std::move(device)) {
  feeder_ = std::thread([this] { feed(); });
}

SoundOutput::~SoundOutput() {
  tune_.close();
  feeder_.join();
  device_.reset();
}

void SoundOutput::feed() {
  const ALuint source = device_->source;
  std::vector<ALuint> unused(device_->buffers.begin(), device_->buffers.end());
  std::vector<std::int16_t> chunk(kBufferFrames * kChannels);

  while (!tune_.closed()) {
    ALint played = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &played);
    for (; played > 0; --played) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(source, 1, &buffer);
      unused.push_back(buffer);
    }

    if (!unused.empty() && tune_.queued() > 0) idle_ = false;
    while (!unused.empty()) {
      const std::size_t count = tune_.pull(chunk.data(), chunk.size());
      if (count == 0) break;
      alBufferData(unused.back(), AL_FORMAT_STEREO16, chunk.data(),
                   static_cast<ALsizei>(count * sizeof(std::int16_t)), kSampleRate);
      alSourceQueueBuffers(source, 1, &unused.back());
      unused.pop_back();
    }

    const bool playing = unused.size() < kBuffers;
    if (playing) {
      // Also restarts a source that ran dry before its next buffer came.
      ALint state = AL_STOPPED;
      alGetSourcei(source, AL_SOURCE_STATE, &state);
      if (state != AL_PLAYING) alSourcePlay(source);
      tune_.wait_for_close(TuneStream::Clock::now() + kRefillPeriod);
    } else {
      idle_ = true;
      tune_.wait_for_samples(TuneStream::Clock::now() + std::chrono::hours(1));
    }
  }
}

}  // namespace kestrel
