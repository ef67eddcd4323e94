#include "common/writer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>

#include "common/system.h"

namespace zum {

namespace {
constexpr std::size_t buffer_size = 64 * 1024;

// How long a thread that would sleep for the other first watches for it: a wake-up costs more
// than the write of a buffer, and the other is usually that close to done.
constexpr auto watch_time = std::chrono::microseconds(50);

// Watches `counter` until it moves from `seen` or the watch time is over; true when it moved.
// It gives its core up between looks: on a machine busy with other work, the thread it waits
// for may be waiting for that core.
bool watch(const std::atomic<std::uint64_t>& counter, std::uint64_t seen) {
  const auto until = std::chrono::steady_clock::now() + watch_time;
  for (int i = 1;; ++i) {
    if (counter.load(std::memory_order_acquire) != seen) return true;
    yield_processor();
    if (i % 8 == 0 && std::chrono::steady_clock::now() > until) return false;
  }
}
}  // namespace

Writer::~Writer() {
  // The spooler's thread may still be reading the ring.
  if (spooler_ != nullptr) spooler_->settle(*this);
  if (fd_ >= 0) close_file(fd_);
}

void Writer::attach(int fd, std::string name) {
  if (spooler_ != nullptr) spooler_->settle(*this);  // the ring is about to be replaced
  fd_ = fd;
  name_ = std::move(name);
  const int buffers = spooler_ != nullptr ? ring_size : 1;
  storage_.reset(new char[buffers * buffer_size]);
  buf_ = storage_.get();
  cap_ = buffer_size;
  pos_ = 0;
  error_ = 0;
}

int Writer::error() const { return spooler_ != nullptr ? spooler_->settle(*this) : error_; }

void Writer::fail(int error) {
  if (spooler_ != nullptr) {
    spooler_->fail(*this, error);
  } else if (error_ == 0) {
    error_ = error;
  }
}

void Writer::send(const char* data, std::size_t size) {
  if (error_ != 0) return;
  if (fd_ < 0) {
    error_ = EBADF;
    return;
  }
  error_ = write_all(fd_, data, size);
}

void Writer::spill() {
  if (cap_ == 0) {
    // Never attached: every byte would be lost, which is a failure like any other.
    spooler_ = nullptr;
    storage_.reset(new char[buffer_size]);
    buf_ = storage_.get();
    cap_ = buffer_size;
    error_ = error_ != 0 ? error_ : EBADF;
  }
  if (spooler_ != nullptr) {
    if (pos_ > 0) {
      spooler_->hand_over(*this, pos_);
      buf_ += buffer_size;  // the next buffer of the ring
      if (buf_ == storage_.get() + ring_size * buffer_size) buf_ = storage_.get();
    }
  } else {
    send(buf_, pos_);
  }
  pos_ = 0;
}

void Writer::write_long(std::string_view s) {
  if (spooler_ != nullptr && cap_ != 0) {
    // The bytes go through the ring: the spooler's thread must not read the caller's memory.
    for (;;) {
      const std::size_t part = std::min(s.size(), cap_ - pos_);
      std::memcpy(buf_ + pos_, s.data(), part);
      pos_ += part;
      s.remove_prefix(part);
      if (s.empty()) return;
      spill();
    }
  }
  spill();
  if (s.size() < cap_) {
    __builtin_memcpy(buf_, s.data(), s.size());
    pos_ = s.size();
  } else {
    send(s.data(), s.size());
  }
}

bool Writer::flush() {
  if (pos_ > 0) spill();
  return error() == 0;
}

bool Writer::close() {
  flush();
  if (fd_ >= 0) {
    if (int error = close_file(fd_); error != 0) fail(error);
    fd_ = -1;
  }
  return error() == 0;
}

Spooler::~Spooler() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queued_total_.fetch_add(1, std::memory_order_release);
  }
  queued_.notify_one();
  thread_.join();
}

bool Spooler::start() {
  try {
    // The thread never takes a stopping signal: the main thread's handling of it (removing the
    // new outputs' hidden names) must run, and the thread inherits the mask it starts with.
    const StopSignalsHeld held;
    thread_ = std::thread([this] { run(); });
    return true;
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void Spooler::hand_over(Writer& w, std::size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (w.error_ != 0) {
    // After a failure the rest is dropped, as a writer without a spooler drops it; the ring is
    // free again once what is on its way is done.
    wait_for(lock, [&] { return w.in_flight_ == 0; });
    return;
  }
  wait_for(lock, [&] { return count_ < queue_size; });
  queue_[(head_ + count_) % queue_size] = Job{&w, w.buf_, size};
  ++count_;
  ++w.in_flight_;
  queued_total_.fetch_add(1, std::memory_order_release);
  // The thread is woken for two buffers at a time, or when an owner is about to wait: a wake-up
  // costs about as much as the write of one buffer.
  if (count_ >= 2) queued_.notify_one();
  // Buffers are written in the order they were queued: with fewer than the whole ring on its
  // way, the oldest, which is filled next, is done.
  wait_for(lock, [&] { return w.in_flight_ < Writer::ring_size; });
}

template <class Done>
void Spooler::wait_for(std::unique_lock<std::mutex>& lock, Done done) {
  while (!done()) {
    if (count_ > 0 && !writing_) {
      // The thread is asleep, or has not been given a core yet: the owner writes rather than
      // waits, so that a machine busy with other work costs no more than writing alone.
      write_oldest(lock);
    } else {
      queued_.notify_one();
      const std::uint64_t seen = written_total_.load(std::memory_order_relaxed);
      lock.unlock();
      const bool moved = watch(written_total_, seen);
      lock.lock();
      if (!moved && written_total_.load(std::memory_order_relaxed) == seen) written_.wait(lock);
    }
  }
}

void Spooler::write_oldest(std::unique_lock<std::mutex>& lock) {
  const Job job = queue_[head_];
  head_ = (head_ + 1) % queue_size;
  --count_;
  writing_ = true;
  Writer& w = *job.writer;
  if (w.error_ == 0) {
    lock.unlock();
    const int error = w.fd_ >= 0 ? write_all(w.fd_, job.data, job.size) : EBADF;
    lock.lock();
    if (w.error_ == 0) w.error_ = error;
  }
  --w.in_flight_;
  writing_ = false;
  written_total_.fetch_add(1, std::memory_order_release);
  written_.notify_all();
  if (count_ > 0) queued_.notify_one();
}

int Spooler::settle(const Writer& w) {
  std::unique_lock<std::mutex> lock(mutex_);
  wait_for(lock, [&] { return w.in_flight_ == 0; });
  return w.error_;
}

void Spooler::fail(Writer& w, int error) {
  // A writer without a spooler has written its full buffers before it meets this failure: so
  // are these, and a failure of theirs stays the first.
  std::unique_lock<std::mutex> lock(mutex_);
  wait_for(lock, [&] { return w.in_flight_ == 0; });
  if (w.error_ == 0) w.error_ = error;
}

void Spooler::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto ready = [&] { return (count_ > 0 || stopping_) && !writing_; };
  for (;;) {
    if (!ready()) {
      // The next buffer is usually on its way: watched for before sleeping.
      const std::uint64_t seen = queued_total_.load(std::memory_order_relaxed);
      lock.unlock();
      watch(queued_total_, seen);
      lock.lock();
      queued_.wait(lock, ready);
    }
    if (count_ == 0) return;
    write_oldest(lock);
  }
}

}  // namespace zum
