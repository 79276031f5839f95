#include "frontend/sound/sound_output.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <fcntl.h>
#include <pthread.h>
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
// How long the device goes on mixing after a tune ends before it rests: the
// end of the tune may still be on its way through the device's own buffers.
constexpr auto kRestAfter = std::chrono::milliseconds(500);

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
  // Where the library has them: resting the device and waking it, and asking
  // whether it is still there. Without them the device mixes all the time
  // and a lost one shows only through failing calls.
  LPALCDEVICEPAUSESOFT pause = nullptr;
  LPALCDEVICERESUMESOFT resume = nullptr;
  bool tells_disconnect = false;

  // The feeder's: the buffers not queued on the source, and the samples on
  // their way from the stream into a buffer.
  std::vector<ALuint> unused;
  std::vector<std::int16_t> chunk = std::vector<std::int16_t>(kBufferFrames * kChannels);

  bool connected() const {
    if (!tells_disconnect) return true;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    return connected != ALC_FALSE;
  }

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
  ALCdevice* const opened = device->device;
  if (alcIsExtensionPresent(opened, "ALC_SOFT_pause_device")) {
    device->pause =
        reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(opened, "alcDevicePauseSOFT"));
    device->resume =
        reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(opened, "alcDeviceResumeSOFT"));
    if (device->pause == nullptr || device->resume == nullptr) device->pause = nullptr;
  }
  device->tells_disconnect = alcIsExtensionPresent(opened, "ALC_EXT_disconnect") == ALC_TRUE;
  // The device rests from the start: it first mixes once the first tune is
  // queued, not from the moment the context is made.
  if (device->pause != nullptr) device->pause(opened);

  const ALCint attributes[] = {ALC_FREQUENCY, kSampleRate, 0};
  device->context = alcCreateContext(opened, attributes);
  if (device->context == nullptr || !alcMakeContextCurrent(device->context)) {
    if (device->context != nullptr) alcDestroyContext(device->context);
    device->context = nullptr;
    result = SoundOpen::NoContext;
    return nullptr;
  }
  alGenSources(1, &device->source);
  alGenBuffers(kBuffers, device->buffers.data());
  device->unused.assign(device->buffers.begin(), device->buffers.end());
  // The tune's left and right go straight to the speakers, unpanned.
  if (alIsExtensionPresent("AL_SOFT_direct_channels")) {
    alSourcei(device->source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  }
  result = SoundOpen::Ok;
  return std::unique_ptr<SoundOutput>(new SoundOutput(tune, std::move(device)));
}

SoundOutput::SoundOutput(TuneStream& tune, std::unique_ptr<Device> device)
    : tune_(tune), device_(std::move(device)) {
  resting_ = device_->pause != nullptr;  // paused when opened
  feeder_ = std::thread([this] { feed(); });
  pthread_setname_np(feeder_.native_handle(), "kestrel sound");
}

SoundOutput::~SoundOutput() {
  tune_.close();
  feeder_.join();
  device_.reset();
}

void SoundOutput::rest(bool on) {
  if (device_->pause == nullptr || resting_ == on) return;
  if (on) {
    device_->pause(device_->device);
  } else {
    device_->resume(device_->device);
  }
  resting_ = on;
}

void SoundOutput::go_silent(const char* why) {
  std::fprintf(stderr, "kestrel: %s; the game goes on without sound\n", why);
  lost_ = true;
  alSourceStop(device_->source);
  alSourcei(device_->source, AL_BUFFER, 0);
  rest(true);
}

void SoundOutput::feed() {
  // Nothing has played yet, so nothing can be cut short.
  if (alGetError() != AL_NO_ERROR) go_silent("the sound library failed to make its source");

  while (!tune_.closed()) {
    if (lost_) {
      drop_tunes();
      continue;
    }
    take_back_played_buffers();
    const bool playing = queue_samples();
    if (playing) play_queued();
    if (go_silent_on_failure()) continue;
    if (playing) {
      tune_.wait_for_close(TuneStream::Clock::now() + kRefillPeriod);
    } else {
      wait_for_next_tune();
    }
  }
}

void SoundOutput::drop_tunes() {
  std::vector<std::int16_t>& chunk = device_->chunk;
  while (tune_.pull(chunk.data(), chunk.size()) > 0) {
  }
  idle_ = true;
  tune_.wait_for_samples(TuneStream::Clock::now() + std::chrono::hours(1));
}

void SoundOutput::take_back_played_buffers() {
  ALint played = 0;
  alGetSourcei(device_->source, AL_BUFFERS_PROCESSED, &played);
  for (; played > 0; --played) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(device_->source, 1, &buffer);
    device_->unused.push_back(buffer);
  }
}

bool SoundOutput::queue_samples() {
  std::vector<ALuint>& unused = device_->unused;
  std::vector<std::int16_t>& chunk = device_->chunk;
  if (!unused.empty() && tune_.queued() > 0) idle_ = false;
  while (!unused.empty()) {
    const std::size_t count = tune_.pull(chunk.data(), chunk.size());
    if (count == 0) break;
    alBufferData(unused.back(), AL_FORMAT_STEREO16, chunk.data(),
                 static_cast<ALsizei>(count * sizeof(std::int16_t)), kSampleRate);
    alSourceQueueBuffers(device_->source, 1, &unused.back());
    unused.pop_back();
  }
  return unused.size() < kBuffers;
}

void SoundOutput::play_queued() {
  // Also restarts a source that ran dry before its next buffer came.
  ALint state = AL_STOPPED;
  alGetSourcei(device_->source, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) alSourcePlay(device_->source);
  // The source is queued and playing before the device wakes, so the tune
  // starts with its first sample.
  rest(false);
}

bool SoundOutput::go_silent_on_failure() {
  if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
    char why[80];
    std::snprintf(why, sizeof why, "the sound library failed to play (error 0x%x)",
                  static_cast<unsigned>(error));
    go_silent(why);
    return true;
  }
  if (!device_->connected()) {
    go_silent("the sound device went away");
    return true;
  }
  return false;
}

void SoundOutput::wait_for_next_tune() {
  idle_ = true;
  if (device_->pause != nullptr && !resting_) {
    tune_.wait_for_samples(TuneStream::Clock::now() + kRestAfter);
    if (tune_.queued() == 0) rest(true);
  } else {
    tune_.wait_for_samples(TuneStream::Clock::now() + std::chrono::hours(1));
  }
}

}  // namespace kestrel
