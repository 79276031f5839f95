/*
 * Runs the game on its own thread against a scripted Host, so a test can drive it with keys, pause
 * timeouts and error-box answers queued under `mutex_`. run() wakes the game and blocks until it
 * parks waiting for more input, or finishes, failing after a real-time limit. Time is a virtual
 * clock that moves on at each reading and by each pause or sleep, never in real time. The clock
 * search helpers replay the generator seeding from candidate clock settings to find one that gives
 * wanted rolls. Screen, colour, error and tune readers report what the game shows.
 */
#include "support/headless.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kestrel::testing {

namespace {
// How far the virtual clock moves on at each reading.
constexpr double kClockDrift = 0.001;
// A run that neither waits nor stops within this real time has hung.
constexpr auto kRunLimit = std::chrono::seconds(60);

char hex_digit(int value) {
  return "0123456789ABCDEF"[value & 15];
}
}  // namespace

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The game thread's side of a session; every method touches session state only under its mutex.
class Session::Host : public kestrel::Host {
 public:
  explicit Host(Session& session) : s_(session) {}

  // Each reading returns the clock, then moves it 1 ms on, so two readings never match; the value
  // wraps at a day, so 86400.0005 reads as 0.0005.
  double seconds_since_midnight() override {
    std::lock_guard lock(s_.mutex_);
    const double now = s_.clock_;
    s_.clock_ += kClockDrift;
    return std::fmod(now, 86400.0);
  }

  void idle_poll(ConsoleIO& io) override {
    std::unique_lock lock(s_.mutex_);
    // With nothing queued the game parks here and returns without a key, so it polls again once
    // woken.
    if (s_.script_.empty()) {
      s_.park(lock);
      return;
    }
    Item item = std::move(s_.script_.front());
    s_.script_.pop_front();
    // A queued timeout while the game only polls for keys means the script and the game disagree;
    // the throw ends the game thread, and run() rethrows it.
    if (item.kind == Item::Timeout) {
      throw std::logic_error("the script lets a pause run out, but the game waits for a key");
    }
    io.keys.press(std::move(item.key));
  }

  void wait_for_press(ConsoleIO& io, double seconds) override {
    std::unique_lock lock(s_.mutex_);
    while (s_.script_.empty()) {
      if (s_.stopping_) return;
      // Only a pause with a positive length counts as a timed pause for in_pause().
      s_.pause_waiting_ = seconds > 0;
      s_.park(lock);
      s_.pause_waiting_ = false;
    }
    Item item = std::move(s_.script_.front());
    s_.script_.pop_front();
    if (item.kind == Item::Key) {
      io.keys.press(std::move(item.key));
      return;
    }
    // A timeout item moves the clock on by the whole pause instead of waiting in real time.
    if (seconds <= 0) throw std::logic_error("the script lets a pause run out, but it has no end");
    s_.clock_ += seconds;
    s_.waited_ += seconds;
  }

  // Sleeping only moves the clock and adds to waited_; nothing blocks.
  void sleep(ConsoleIO&, double seconds) override {
    std::lock_guard lock(s_.mutex_);
    if (seconds > 0) {
      s_.clock_ += seconds;
      s_.waited_ += seconds;
    }
  }

  void operation_begins(ConsoleIO& io) override {
    std::lock_guard lock(s_.mutex_);
    // A countdown of 0 is off; with stop_after(3) the third operation requests the stop.
    if (s_.stop_countdown_ != 0 && --s_.stop_countdown_ == 0) io.keys.request_stop();
  }

  // The session's folder goes with it: nothing needs to reach the disk.
  bool syncs_files() const override { return false; }

  bool error_box(ConsoleIO&, const RuntimeError& error) override {
    std::lock_guard lock(s_.mutex_);
    s_.errors_.push_back({error.number, error.message, error.detail});
    // With no answer queued the box is answered yes.
    if (s_.answers_.empty()) return true;
    const bool yes = s_.answers_.front();
    s_.answers_.pop_front();
    return yes;
  }

 private:
  Session& s_;
};

Session::Session(Step first)
    : files_folder_(folder_.path()),
      host_(std::make_unique<Host>(*this)),
      console_(std::make_unique<Console>(io_, *host_, files_folder_)),
      first_(first) {}

// Shares the files folder of `beside` instead of its own fresh one.
Session::Session(Step first, const Session& beside)
    : files_folder_(beside.folder()),
      host_(std::make_unique<Host>(*this)),
      console_(std::make_unique<Console>(io_, *host_, files_folder_)),
      first_(first) {}

// Runs `body` instead of the game from a first step; ending it normally gives exit code 0.
Session::Session(std::function<void(Game&)> body)
    : files_folder_(folder_.path()),
      host_(std::make_unique<Host>(*this)),
      console_(std::make_unique<Console>(io_, *host_, files_folder_)),
      body_(std::move(body)) {}

Session::~Session() {
  close();
}

Session& Session::close() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock and broadcast, so a parked game thread wakes, sees stopping_ and returns
    // instead of waiting for keys.
    stopping_ = true;
    io_.keys.request_stop();
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  return *this;
}

// Game thread only: marks itself parked and bumps parks_, which is what run() waits to see change,
// then sleeps until keys arrive or the session stops.
void Session::park(std::unique_lock<std::mutex>& lock) {
  parked_ = true;
  ++parks_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return stopping_ || !script_.empty(); });
  parked_ = false;
}

void Session::start() {
  started_ = true;
  thread_ = std::thread([this] {
    try {
      Game game{*console_, state_};
      // A ProgramStop from either path records its exit code; any other exception is kept for
      // run() to rethrow. finished_ is set last in every case.
      if (body_) {
        body_(game);
        std::lock_guard lock(mutex_);
        exit_code_ = 0;
      } else {
        run_game(game, first_);
      }
    } catch (const ProgramStop& stop) {
      std::lock_guard lock(mutex_);
      exit_code_ = stop.exit_code;
    } catch (...) {
      std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
  });
}

Session& Session::run() {
  std::unique_lock lock(mutex_);
  if (!started_) {
    start();
  } else if (parked_ && script_.empty()) {
    return *this;
  }
  // Waiting for a change in parks_, not for parked_ itself, makes run() wait for the next park and
  // not return at once on the park it just woke from.
  const std::uint64_t parks = parks_;
  changed_.notify_all();
  if (!changed_.wait_for(lock, kRunLimit, [&] { return finished_ || parks_ != parks; })) {
    throw std::runtime_error("the game neither waited nor stopped within the time limit");
  }
  // failure_ is never cleared, so every later run() rethrows the same exception.
  if (failure_) std::rethrow_exception(failure_);
  return *this;
}

Session& Session::press(std::string_view keys) {
  std::lock_guard lock(mutex_);
  // Each character is a separate key; press_key queues a whole string as one key.
  for (char c : keys) script_.push_back({Item::Key, std::string(1, c)});
  return *this;
}

Session& Session::press_key(std::string key) {
  std::lock_guard lock(mutex_);
  script_.push_back({Item::Key, std::move(key)});
  return *this;
}

Session& Session::type(std::string_view line) {
  press(line);
  return press("\r");
}

Session& Session::let_pause_run_out() {
  std::lock_guard lock(mutex_);
  script_.push_back({Item::Timeout, {}});
  return *this;
}

Session& Session::answer_error(bool yes) {
  std::lock_guard lock(mutex_);
  answers_.push_back(yes);
  return *this;
}

// Goes straight into the console's key queue, not the script, so it does not wake a parked game.
Session& Session::queue_now(std::string_view keys) {
  for (char c : keys) io_.keys.press(std::string(1, c));
  return *this;
}

Session& Session::stop_after(std::uint64_t operations) {
  std::lock_guard lock(mutex_);
  stop_countdown_ = operations;
  return *this;
}

bool Session::in_pause() const {
  std::lock_guard lock(mutex_);
  return pause_waiting_;
}

void Session::copy_files_from(const std::filesystem::path& folder) {
  // Copies only regular files directly in `folder`, overwriting same-named ones; subfolders are
  // skipped.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      std::filesystem::copy_file(entry.path(), files_folder_ / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
}

bool Session::stopped() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

int Session::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

void Session::set_clock(double seconds) {
  std::lock_guard lock(mutex_);
  clock_ = seconds;
}

double Session::clock() const {
  std::lock_guard lock(mutex_);
  return clock_;
}

int Session::RollPeek::next(double n) {
  // Quantises the reading to a timer tick, 18.2 per second: a reading of 1.0 gives floor(18.2) /
  // 18.2, about 0.989. The seed is that value, and the reading then moves on by the clock drift as
  // the real clock does.
  const float timer = static_cast<float>(std::floor(std::fmod(reading_, 86400.0) * 18.2) / 18.2);
  reading_ += kClockDrift;
  random_.seed(timer);
  return static_cast<int>(floor_value(random_.next_fraction() * n));
}

std::optional<double> Session::search_clock(const Random24& random,
                                            const std::function<bool(RollPeek&)>& wanted,
                                            int rolls_before_tick, int ticks) const {
  // Try the start of each timer tick from the next one on, or the setting
  // that many readings before the tick after it.
  const double first_tick = std::floor(clock() * 18.2) + 1;
  // With k readings before the tick, the candidate sits k - 0.5 drift steps before the next tick,
  // so the first k readings seed from one tick and reading k + 1 from the next: for k 2, readings
  // fall 1.5 ms and 0.5 ms before it, then 0.5 ms after. With 0 the candidate is half a drift step
  // into the tick.
  const double offset =
      rolls_before_tick > 0 ? 1 / 18.2 - (rolls_before_tick - 0.5) * kClockDrift : 0.0005;
  for (int tick = 0; tick < ticks; ++tick) {
    // Ticks are tried in order from the one after the current clock, so the earliest match wins.
    const double candidate = (first_tick + tick) / 18.2 + offset;
    RollPeek peek(candidate, random);
    if (wanted(peek)) return candidate;
  }
  return std::nullopt;
}

double Session::clock_for(std::initializer_list<Roll> rolls) const {
  const auto found = search_clock(
      console_->random(),
      [&](RollPeek& peek) {
        for (const Roll& wanted : rolls) {
          if (peek.next(wanted.n) != wanted.value) return false;
        }
        return true;
      },
      0, 1000000);
  if (!found) throw std::runtime_error("no clock setting gives those rolls");
  return *found;
}

Session& Session::next_rolls_where(const std::function<bool(RollPeek&)>& wanted,
                                   int rolls_before_tick) {
  Random24& random = console_->random();
  if (const auto found = search_clock(random, wanted, rolls_before_tick, 100000)) {
    set_clock(*found);
    return *this;
  }
  // When no clock setting works with the current generator state, the low eight bits of that state
  // are tried in turn, and the first that works replaces the console's generator.
  const std::uint32_t high = random.state() & ~0xFFu;
  for (std::uint32_t low = 0; low < 256; ++low) {
    Random24 other;
    other.set_state(high | low);
    if (const auto found = search_clock(other, wanted, rolls_before_tick, 20000)) {
      random = other;
      set_clock(*found);
      return *this;
    }
  }
  throw std::runtime_error("no clock setting gives those rolls");
}

Session& Session::next_rolls(std::initializer_list<Roll> rolls) {
  set_clock(clock_for(rolls));
  return *this;
}

std::string Session::row(int r) const {
  return io_.screen.read([&](const TextScreen& s) { return s.row_text(r); });
}

std::string Session::text() const {
  const TextScreen s = screen();
  std::string all;
  for (int r = 1; r <= kRows; ++r) {
    std::string line = s.row_text(r);
    line.erase(line.find_last_not_of(' ') + 1);
    all += line;
    all += '\n';
  }
  // Trailing blank rows collapse so the text ends in one newline: rows "ab", "", "" give "ab\n";
  // an all-blank screen gives "".
  while (all.size() >= 2 && all[all.size() - 1] == '\n' && all[all.size() - 2] == '\n')
    all.pop_back();
  if (all == "\n") all.clear();
  return all;
}

std::string Session::foregrounds(int r) const {
  const TextScreen s = screen();
  std::string map;
  // One hex digit per column, from the low four bits of the colour.
  for (int c = 1; c <= kColumns; ++c) map += hex_digit(s.at(r, c).fg);
  return map;
}

std::string Session::backgrounds(int r) const {
  const TextScreen s = screen();
  std::string map;
  for (int c = 1; c <= kColumns; ++c) map += hex_digit(s.at(r, c).bg);
  return map;
}

std::vector<ShownError> Session::errors() const {
  std::lock_guard lock(mutex_);
  return errors_;
}

std::vector<std::int16_t> Session::take_tune() {
  std::vector<std::int16_t> samples(io_.tune.queued());
  // Shrinks to the number of samples actually pulled, which may be fewer than were queued when
  // sized.
  samples.resize(io_.tune.pull(samples.data(), samples.size()));
  return samples;
}

double Session::waited() const {
  std::lock_guard lock(mutex_);
  return waited_;
}

}  // namespace kestrel::testing
