#pragma once
// Buffered, checked output to a file descriptor. The first failure sticks: later writes are
// dropped, and the owner asks `failed()` and reports it once, with the file's name.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "common/system.h"

namespace zum {

class Spooler;

class Writer {
 public:
  Writer() = default;
  // Waits for the buffers still being written, then closes the descriptor.
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Full buffers go to `spooler`'s thread, which writes them while the owner goes on making the
  // next; without one (the default) the owner writes them itself. Given before `attach`, and the
  // spooler outlives the writer.
  void spool(Spooler* spooler) { spooler_ = spooler; }
  // Starts writing to `fd`, which the writer then owns; `name` is what messages call it.
  void attach(int fd, std::string name);
  bool is_open() const { return fd_ >= 0; }

  void put(char c) {
    if (pos_ == cap_) spill();
    buf_[pos_++] = c;
  }
  void write(std::string_view s) {
    if (s.size() <= cap_ - pos_) {
      if (!s.empty()) __builtin_memcpy(buf_ + pos_, s.data(), s.size());
      pos_ += s.size();
    } else {
      write_long(s);
    }
  }
  void line(std::string_view s) {
    write(s);
    put('\n');
  }
  // Room for `n` bytes at the returned pointer, `n` at most 64 KiB: text made there in place is
  // taken by `advance` with the end of what was made, without a copy.
  char* room(std::size_t n) {
    if (cap_ - pos_ < n) spill();
    return buf_ + pos_;
  }
  void advance(char* end) { pos_ = static_cast<std::size_t>(end - buf_); }

  // Hands the buffered bytes to the system, and waits until it has them all. False once anything
  // has failed.
  bool flush();
  // Flushes and closes the descriptor; false if anything failed, the close included.
  bool close();

  // Whether anything written so far has failed: the bytes on their way are waited for, so that
  // the answer is the one a writer without a spooler gives at the same point.
  bool failed() const { return error() != 0; }
  // Records a failure met outside the writer, such as a copy into its descriptor.
  void fail(int error);
  // The system's error number of the first failure, or 0.
  int error() const;
  const std::string& name() const { return name_; }
  int fd() const { return fd_; }

 private:
  friend class Spooler;
  // Buffers of a spooled writer: one filled while the others are written.
  static constexpr int ring_size = 3;

  void spill();
  void write_long(std::string_view s);
  void send(const char* data, std::size_t size);

  int fd_ = -1;
  std::string name_;
  std::unique_ptr<char[]> storage_;  // the buffer, or the spooled writer's ring of them
  char* buf_ = nullptr;              // the buffer being filled
  std::size_t cap_ = 0;
  std::size_t pos_ = 0;
  Spooler* spooler_ = nullptr;
  // With a spooler, both are shared with its thread and guarded by its mutex.
  int error_ = 0;
  int in_flight_ = 0;  // buffers handed over and not yet written
};

// A thread that writes the full buffers of any number of writers, one at a time, in the order
// they were handed over: the system sees the same writes in the same order as when each writer
// writes its own, so a failure is met at the same byte of the same file. An owner that would
// wait for the thread while it is not writing writes the oldest buffer itself.
class Spooler {
 public:
  Spooler() = default;
  // Writes what is still queued, then joins the thread.
  ~Spooler();
  Spooler(const Spooler&) = delete;
  Spooler& operator=(const Spooler&) = delete;

  // Starts the thread. False when the system has none to give: writers then write their own.
  bool start();

 private:
  friend class Writer;
  struct Job {
    Writer* writer;
    const char* data;
    std::size_t size;
  };
  // Room for every writer's whole ring several times over; a full queue only makes the owner wait.
  static constexpr std::size_t queue_size = 64;

  // Queues the filled buffer of `w` and returns when the next buffer of its ring is free.
  void hand_over(Writer& w, std::size_t size);
  // Waits until every buffer of `w` is written; returns its first failure, or 0.
  int settle(const Writer& w);
  // Records a failure met outside `w`, after its buffers on their way.
  void fail(Writer& w, int error);
  // Waits until `done()` holds, writing queued buffers meanwhile when the thread is not.
  template <class Done>
  void wait_for(std::unique_lock<std::mutex>& lock, Done done);
  // Writes the oldest queued buffer, the lock released meanwhile. Whoever writes holds
  // `writing_`: buffers reach the system one at a time, in the order they were queued.
  void write_oldest(std::unique_lock<std::mutex>& lock);
  void run();

  std::mutex mutex_;
  std::condition_variable queued_;   // a job or the stop for the thread
  std::condition_variable written_;  // a job done, or room in the queue, for the owners
  Job queue_[queue_size];
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  bool writing_ = false;
  bool stopping_ = false;
  // Buffers (and the stop) queued, and buffers written, ever: watched without the lock by a
  // thread about to sleep.
  std::atomic<std::uint64_t> queued_total_{0};
  std::atomic<std::uint64_t> written_total_{0};
  std::thread thread_;
};

}  // namespace zum
