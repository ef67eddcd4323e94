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

// The spooler's rule, which makes it right without a lock on the queue (a lock serves only a
// side that sleeps):
// - One owner thread makes every job and the spooler's one thread does them, in order. The
//   owner alone writes `queued_` and the queue's slots, the thread alone `done_`; each stores
//   its counter with release after its work and loads the other's with acquire.
// - A slot of the queue is the owner's while `queued_ - done_ < queue_size` leaves it free, and
//   the thread's from the moment `queued_` passes it until `done_` does.
// - A writer's buffer is the owner's until it is handed over, and the thread's until `done_`
//   reaches that job's number: the owner waits for that before filling it again.
// - A writer's error is set by the thread for a job it is doing, and by the owner only when every
//   job of that writer is done; the first failure stays (compare and exchange from 0).
// - Reads have a queue of their own, of jobs that stay the spooler's. A job's fields are the
//   owner's while its state is `taken`; the owner fills them, stores `queued` with release and
//   moves `reads_queued_`. Then whichever side turns `queued` into its own state by compare and
//   exchange makes the read: the thread (`reading`, then `done` with release once `got` and
//   `error` are set) or the owner (`taken`; a read it makes while it waits for an earlier one it
//   leaves `done`, its own from then on). The owner waits out a `reading` job before it takes
//   or drops it. A slot is queued again only once `reads_passed_` is past it.
// - The thread makes a write before any read: a read only makes the owner wait when the owner
//   needs its bytes, and then the owner makes it itself, while a write behind a read would hold
//   up every buffer of the ring.

void Spooler::Counter::advance(std::uint64_t to) {
  value_.store(to, std::memory_order_seq_cst);
  // A sleeper counts itself before it last looks at the value: either it sees this store, or
  // this load sees it, and then the lock makes sure it is asleep before it is woken.
  if (sleepers_.load(std::memory_order_seq_cst) != 0) {
    { const std::lock_guard<std::mutex> lock(mutex_); }
    moved_.notify_all();
  }
}

namespace {

// How long a side watches for what it waits for before it sleeps. A chunk's read, a buffer's
// write and the other side's next job mostly take less; sleeping and being woken take longer
// than that here (a system call on each side, and the sleeper's trip back to its processor).
constexpr std::chrono::microseconds watch_time{100};

// Whether `done()` comes true within watch_time, looked at between pauses.
template <class Done>
bool watch(Done done) {
  const auto until = std::chrono::steady_clock::now() + watch_time;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#elif defined(__aarch64__)
      asm volatile("yield");
#endif
    }
    if (std::chrono::steady_clock::now() >= until) return done();
  }
}

}  // namespace

void Spooler::Counter::wait_for(std::uint64_t target, bool watched) const {
  const auto reached = [&] { return value_.load(std::memory_order_acquire) >= target; };
  if (reached() || (watched && watch(reached))) return;
  std::unique_lock<std::mutex> lock(mutex_);
  sleepers_.fetch_add(1, std::memory_order_seq_cst);
  while (value_.load(std::memory_order_seq_cst) < target) moved_.wait(lock);
  sleepers_.fetch_sub(1, std::memory_order_relaxed);
}

namespace {

// Sets `error` unless it holds a failure already.
void keep_first(std::atomic<int>& error, int value) {
  int none = 0;
  if (value != 0) error.compare_exchange_strong(none, value, std::memory_order_relaxed);
}
}  // namespace

Writer::~Writer() {
  settle();  // the spooler's thread may still be reading the ring
  if (fd_ >= 0) close_file(fd_);
}

void Writer::attach(int fd, std::string name) {
  settle();  // the ring is about to be replaced
  fd_ = fd;
  name_ = std::move(name);
  const int buffers = spooler_ != nullptr ? ring_size : 1;
  storage_.reset(new char[buffers * buffer_size]);
  buf_ = storage_.get();
  slot_ = 0;
  cap_ = buffer_size;
  pos_ = 0;
  error_.store(0, std::memory_order_relaxed);
}

void Writer::settle() const {
  if (spooler_ != nullptr && last_job_ != 0) spooler_->wait_done(last_job_);
}

void Writer::unspool() {
  settle();
  spooler_ = nullptr;  // buf_ stays the ring's slot being filled, now the only buffer
}

int Writer::error() const {
  settle();
  return error_.load(std::memory_order_relaxed);
}

void Writer::fail(int error) {
  // A writer without a spooler has written its full buffers before it meets this failure: so
  // are these, and a failure of theirs stays the first.
  settle();
  keep_first(error_, error);
}

void Writer::send(const char* data, std::size_t size) {
  if (error_.load(std::memory_order_relaxed) != 0) return;
  keep_first(error_, fd_ >= 0 ? write_all(fd_, data, size) : EBADF);
}

void Writer::spill() {
  if (cap_ == 0) {
    // Never attached: every byte would be lost, which is a failure like any other.
    settle();
    spooler_ = nullptr;
    storage_.reset(new char[buffer_size]);
    buf_ = storage_.get();
    cap_ = buffer_size;
    keep_first(error_, EBADF);
  }
  if (spooler_ == nullptr) {
    send(buf_, pos_);
  } else if (pos_ > 0 && error_.load(std::memory_order_relaxed) == 0) {
    // After a failure the rest is dropped, as a writer without a spooler drops it.
    last_job_ = spooler_->hand_over({fd_, buf_, pos_, &error_});
    done_at_[slot_] = last_job_;
    slot_ = (slot_ + 1) % ring_size;
    buf_ = storage_.get() + static_cast<std::size_t>(slot_) * buffer_size;
    if (done_at_[slot_] != 0) spooler_->wait_done(done_at_[slot_]);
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
    keep_first(error_, close_file(fd_));
    fd_ = -1;
  }
  // The outputs are written one after the other: each gives its buffers back when done, so that
  // a run holds one writer's at a time, whatever the size of the model. A write after this
  // fails, as one to a writer never attached.
  storage_.reset();
  buf_ = nullptr;
  cap_ = pos_ = 0;
  return error() == 0;
}

Spooler::~Spooler() {
  if (!thread_.joinable()) return;
  hand_over({-1, nullptr, 0, nullptr});  // the stop, after everything queued
  thread_.join();
}

bool Spooler::start() {
  return start(processors_available() > 1 ? Waiting::watch_first : Waiting::sleep);
}

bool Spooler::start(Waiting waiting) {
  watched_ = waiting == Waiting::watch_first;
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

std::uint64_t Spooler::hand_over(const Job& job) {
  const std::uint64_t queued = queued_.load();
  if (queued >= queue_size) done_.wait_for(queued - queue_size + 1, watched_);  // a free slot
  queue_[queued % queue_size] = job;
  owner_processor_.store(current_processor(), std::memory_order_relaxed);
  queued_.advance(queued + 1);
  work_.advance(++work_count_);
  return queued + 1;
}

ReadJob& Spooler::queue_read(int fd, char* data, std::size_t size, long long offset) {
  const std::uint64_t queued = reads_queued_.load();
  if (queued >= read_queue_size) reads_passed_.wait_for(queued - read_queue_size + 1, watched_);
  ReadJob& job = reads_[queued % read_queue_size];
  job.fd = fd;
  job.data = data;
  job.size = size;
  job.offset = offset;
  job.got = 0;
  job.error = 0;
  job.number = queued + 1;
  job.state.store(ReadJob::queued, std::memory_order_release);
  owner_processor_.store(current_processor(), std::memory_order_relaxed);
  reads_queued_.advance(queued + 1);
  work_.advance(++work_count_);
  return job;
}

void Spooler::wait_for_read(const ReadJob& job) const {
  const auto made = [&] { return job.state.load(std::memory_order_acquire) != ReadJob::reading; };
  if (made() || (watched_ && watch(made))) return;
  reads_passed_.wait_for(job.number, false);
}

namespace {

// Turns a queued read into `state`, one of the side's own; false, with the state found in
// `found`, when it is not queued any more.
bool claim(ReadJob& job, ReadJob::State state, int& found) {
  found = ReadJob::queued;
  return job.state.compare_exchange_strong(found, state, std::memory_order_acquire);
}

// Makes the read: its bytes at `data`, its result in `got` and `error`.
void make(ReadJob& job) { job.got = read_at(job.fd, job.data, job.size, job.offset, job.error); }

}  // namespace

long long Spooler::take_read(ReadJob& job, int& error, ReadJob* meanwhile) const {
  int found = 0;
  if (claim(job, ReadJob::taken, found)) {
    make(job);
  } else {
    // While the thread makes `job`, the owner makes `meanwhile` and leaves it `done` for its own
    // take_read: the thread passes it by.
    if (int other = 0; meanwhile != nullptr && found == ReadJob::reading &&
                       claim(*meanwhile, ReadJob::taken, other)) {
      make(*meanwhile);
      meanwhile->state.store(ReadJob::done, std::memory_order_relaxed);
    }
    wait_for_read(job);
    job.state.store(ReadJob::taken, std::memory_order_relaxed);
  }
  if (job.got < 0) error = job.error;
  return job.got;
}

void Spooler::drop_read(ReadJob& job) const {
  if (int found = 0; claim(job, ReadJob::taken, found)) return;
  wait_for_read(job);
  job.state.store(ReadJob::taken, std::memory_order_relaxed);
}

void Spooler::wait_done(std::uint64_t job) const { done_.wait_for(job, watched_); }

namespace {

// The two sides of a spooler where each may have a processor: the system now and then puts them
// on one, where they only take turns, and may take tens of milliseconds to part them again, the
// other processor idle meanwhile (a woken thread is put beside its waker when its own processor
// is busy for a moment; the system's balancing leaves threads that have just run where they
// are). The thread moves off when it finds itself on the owner's processor at several jobs in a
// row, and then lets the system place it for a while.
class Apart {
 public:
  void look(int owner) {
    if (rest_ > 0) {
      --rest_;
      return;
    }
    const int here = current_processor();
    together_ = here >= 0 && here == owner ? together_ + 1 : 0;
    if (together_ < together_limit) return;
    together_ = 0;
    if (move_off_processor(here)) rest_ = rest_after_move;
  }

 private:
  static constexpr int together_limit = 4;     // jobs in a row on the owner's processor
  static constexpr int rest_after_move = 256;  // jobs left to the system after a move
  int together_ = 0;
  int rest_ = 0;
};

}  // namespace

void Spooler::run() {
  std::uint64_t done = 0;
  std::uint64_t passed = 0;
  Apart apart;
  for (;;) {
    if (watched_) apart.look(owner_processor_.load(std::memory_order_relaxed));
    const std::uint64_t work = work_.load();
    if (done < queued_.load()) {
      const Job job = queue_[done % queue_size];
      if (job.error == nullptr) return;  // the stop
      if (job.error->load(std::memory_order_relaxed) == 0)
        keep_first(*job.error, job.fd >= 0 ? write_all(job.fd, job.data, job.size) : EBADF);
      done_.advance(++done);
    } else if (passed < reads_queued_.load()) {
      ReadJob& read = reads_[passed % read_queue_size];
      if (int found = 0; claim(read, ReadJob::reading, found)) {
        make(read);
        read.state.store(ReadJob::done, std::memory_order_release);
      }
      reads_passed_.advance(++passed);
    } else {
      // Nothing to do: sleeps until the owner queues more after the count taken above.
      work_.wait_for(work + 1, watched_);
    }
  }
}

}  // namespace zum
