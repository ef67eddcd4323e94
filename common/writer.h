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

// A read that a spooler's thread makes ahead of the thread that needs its bytes: `size` bytes at
// `offset` of `fd` into `data`, giving `got` (-1 on a failure, whose number is `error`). Its state
// says whose it is; see Spooler::queue_read.
struct ReadJob {
  enum State : int { queued, reading, done, taken };
  int fd = -1;
  char* data = nullptr;
  std::size_t size = 0;
  long long offset = 0;
  long long got = 0;
  int error = 0;
  std::uint64_t number = 0;  // its place among the reads ever queued, from 1
  std::atomic<int> state{taken};
};

class Writer {
 public:
  // The bytes a buffer holds before it is written (or handed to the spooler): large enough that
  // the spooler's thread is seldom woken.
  static constexpr std::size_t buffer_size = 256 * 1024;

  Writer() = default;
  // Waits for the buffers still being written, then closes the descriptor.
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Full buffers go to `spooler`'s thread, which writes them while the owner goes on making the
  // next; without one (the default) the owner writes them itself. Given before `attach`, and the
  // spooler outlives the writer. Every writer of one spooler belongs to the same thread.
  void spool(Spooler* spooler) { spooler_ = spooler; }
  // From now on writes its full buffers itself, once the spooler has written those handed over:
  // the same bytes in the same order.
  void unspool();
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
  // Where the room that `room` gave ends, for a maker of many records in place that keeps its
  // own place and asks again only when less than a record's room is left.
  char* room_end() const { return buf_ + cap_; }

  // Hands the buffered bytes to the system, and waits until it has them all. False once anything
  // has failed.
  bool flush();
  // Flushes and closes the descriptor, and gives back the buffers; false if anything failed, the
  // close included. Anything written after it fails.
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
  // Buffers of a spooled writer: one filled while the others are written.
  static constexpr int ring_size = 3;

  void spill();
  void write_long(std::string_view s);
  void send(const char* data, std::size_t size);
  // Waits until every buffer handed to the spooler is written.
  void settle() const;

  int fd_ = -1;
  std::string name_;
  std::unique_ptr<char[]> storage_;  // the buffer, or the spooled writer's ring of them
  char* buf_ = nullptr;              // the buffer being filled
  int slot_ = 0;                     // its place in the ring
  std::size_t cap_ = 0;
  std::size_t pos_ = 0;
  Spooler* spooler_ = nullptr;
  // For each buffer of the ring, the spooler's number of its last job: free once that is done.
  std::uint64_t done_at_[ring_size] = {};
  std::uint64_t last_job_ = 0;  // the number of the last job handed over
  // The first failure. The spooler's thread sets it for a job it was handed, the owner only once
  // every job of this writer is written: it is read anywhere, hence atomic.
  std::atomic<int> error_{0};
};

// A thread that writes the full buffers of any number of writers, one at a time, in the order
// they were handed over: the system sees the same writes in the same order as when each writer
// writes its own, so a failure is met at the same byte of the same file. When no write waits, it
// makes the reads queued for it, which the owner otherwise takes back and makes itself.
class Spooler {
 public:
  // One write to make: `size` bytes at `data` to `fd`; its failure goes to `error` unless one is
  // there already, and a job whose `error` holds one is not made.
  struct Job {
    int fd;
    const char* data;
    std::size_t size;
    std::atomic<int>* error;
  };

  Spooler() = default;
  // Writes what is still queued, then joins the thread.
  ~Spooler();
  Spooler(const Spooler&) = delete;
  Spooler& operator=(const Spooler&) = delete;

  // How a side that must wait for the other does: watches for a moment first, or sleeps at once.
  // Watching pays where each side has a processor of its own; on one it would only keep the
  // other side from its work.
  enum class Waiting { watch_first, sleep };
  // Starts the thread, its sides watching first where this process may run on more than one
  // processor. False when the system has no thread to give: writers then write their own.
  bool start();
  bool start(Waiting waiting);

  // Queues `job` (from the one thread that owns the writers) and returns its number: the job is
  // done once written() reaches it. Waits while the queue is full.
  std::uint64_t hand_over(const Job& job);
  // Waits until every job up to number `job` is done.
  void wait_done(std::uint64_t job) const;

  // The reads one owner may have queued and not yet taken or dropped, at most.
  static constexpr std::size_t read_queue_size = 16;
  // Queues a read of `size` bytes at `offset` of the regular file `fd` into `data` (from the one
  // thread that owns the writers), which the thread makes when no write waits. The job stays the
  // spooler's; the owner ends it with take_read or drop_read, and until then neither closes
  // `fd` nor frees `data`.
  ReadJob& queue_read(int fd, char* data, std::size_t size, long long offset);
  // The read's result, as read_at returns it: made here when the thread has not begun it,
  // waited for when it has. While it waits, the owner makes `meanwhile`, a read queued after
  // `job`, unless the thread has begun that one too: on two sides at once the reads keep up
  // with an owner that does little with their bytes.
  long long take_read(ReadJob& job, int& error, ReadJob* meanwhile = nullptr) const;
  // Gives up a read whose result is not wanted: once it returns, the thread neither reads `fd`
  // for it nor writes `data`.
  void drop_read(ReadJob& job) const;

 private:
  // Room for every writer's whole ring several times over; a full queue only makes the owner wait.
  static constexpr std::size_t queue_size = 64;

  // A count that one side moves forward and the other waits on.
  class Counter {
   public:
    std::uint64_t load() const { return value_.load(std::memory_order_acquire); }
    // Moves the count to `to` and wakes the other side if it sleeps.
    void advance(std::uint64_t to);
    // Returns once the count has reached `target`, having watched for it first if `watched`.
    void wait_for(std::uint64_t target, bool watched) const;

   private:
    std::atomic<std::uint64_t> value_{0};
    mutable std::atomic<int> sleepers_{0};
    mutable std::mutex mutex_;
    mutable std::condition_variable moved_;
  };

  void run();
  // Returns once the thread has ended `job`, if it has begun it.
  void wait_for_read(const ReadJob& job) const;

  Job queue_[queue_size];
  // Jobs ever queued (the owner's count) and ever done (the thread's): each moves only forward and
  // only by its own side, and tells the other side which slots of the queue it may touch.
  Counter queued_;
  Counter done_;
  // The reads, likewise: ever queued, and ever passed by the thread (made, or found taken back).
  ReadJob reads_[read_queue_size];
  Counter reads_queued_;
  Counter reads_passed_;
  // Writes and reads ever queued: what the thread sleeps on when it has nothing to do.
  Counter work_;
  std::uint64_t work_count_ = 0;  // the owner's
  bool watched_ = false;          // set before the thread starts
  // The processor the owner last queued work from (current_processor), for the thread to see
  // whether the system has put the two sides on one processor.
  std::atomic<int> owner_processor_{-1};
  std::thread thread_;
};

}  // namespace zum
