// A writer whose full buffers a spooler's thread writes puts out what a writer that writes its
// own puts out, and fails where and as it fails.
#include "common/writer.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/system.h"
#include "skip.h"
#include "temp_dir.h"

namespace zum {
namespace {

using testing::TempDir;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Random records made through every way into a writer: bytes, lines, long strings that pass the
// buffer, text made in place, flushes.
void WriteRecords(Writer& out, unsigned seed, int count) {
  std::mt19937 random(seed);
  const std::string long_text(100 * 1024, 'v');
  for (int i = 0; i < count; ++i) {
    switch (random() % 6) {
      case 0:
        out.put(static_cast<char>('a' + random() % 26));
        break;
      case 1:
        out.line("0.125 0.25 0.5");
        break;
      case 2:
        // Mostly short; now and then past the buffer.
        out.write(std::string_view(long_text).substr(
            0, random() % (random() % 20 == 0 ? long_text.size() : 200)));
        break;
      case 3: {
        char* q = out.room(40);
        const int n = static_cast<int>(random() % 40);
        std::memset(q, '0' + i % 10, static_cast<std::size_t>(n));
        out.advance(q + n);
        break;
      }
      case 4:
        if (random() % 50 == 0) out.flush();
        break;
      default:
        out.line(std::to_string(random()));
    }
  }
}

// Each way the spooler's sides wait for each other, named for a test's trace.
const std::pair<Spooler::Waiting, const char*> waitings[] = {
    {Spooler::Waiting::watch_first, "watching first"}, {Spooler::Waiting::sleep, "sleeping"}};

void WritersPutOutWhatTheyPutOutAlone(Spooler::Waiting waiting) {
  // Three writers through one spooler, their records interleaved, against each alone without one;
  // one of them leaves the spooler halfway.
  constexpr int writers = 3, rounds = 30;
  TempDir dir;
  Spooler spooler;
  ASSERT_TRUE(spooler.start(waiting));
  {
    Writer out[writers];
    for (int w = 0; w < writers; ++w) {
      const int fd = dir.open_for_writing("spooled" + std::to_string(w));
      ASSERT_GE(fd, 0);
      out[w].spool(&spooler);
      out[w].attach(fd, "spooled");
    }
    for (int round = 0; round < rounds; ++round) {
      // The last writer writes its own buffers from halfway on, those on their way first.
      if (round == rounds / 2) out[writers - 1].unspool();
      for (int w = 0; w < writers; ++w) WriteRecords(out[w], 1000 * round + w, 100);
    }
    for (Writer& o : out) EXPECT_TRUE(o.close());
  }
  for (int w = 0; w < writers; ++w) {
    const int fd = dir.open_for_writing("alone" + std::to_string(w));
    ASSERT_GE(fd, 0);
    Writer out;
    out.attach(fd, "alone");
    for (int round = 0; round < rounds; ++round) WriteRecords(out, 1000 * round + w, 100);
    ASSERT_TRUE(out.close());
    const std::string alone = Contents(dir.path("alone" + std::to_string(w))),
                      spooled = Contents(dir.path("spooled" + std::to_string(w)));
    EXPECT_GT(alone.size(), 500000u);  // many buffers over
    EXPECT_TRUE(spooled == alone) << "writer " << w << ": " << spooled.size() << " bytes spooled, "
                                  << alone.size() << " alone";
  }
}

TEST(Spooler, WritersPutOutWhatTheyPutOutAlone) {
  for (const auto& [waiting, name] : waitings) {
    SCOPED_TRACE(name);
    WritersPutOutWhatTheyPutOutAlone(waiting);
  }
}

TEST(Spooler, BuffersOnTheirWayAreWrittenBeforeTheWriterGoes) {
  // Without close(), every full buffer handed over is written, as a writer without a spooler
  // writes it, and nothing is left half written.
  TempDir dir;
  const int fd = dir.open_for_writing("unclosed");
  ASSERT_GE(fd, 0);
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += std::string(1000, 'r') + "\n";
  static_assert(1000 * 1001 > 3 * Writer::buffer_size, "more than the ring holds");
  {
    Spooler spooler;
    ASSERT_TRUE(spooler.start());
    Writer out;
    out.spool(&spooler);
    out.attach(fd, "unclosed");
    for (int i = 0; i < 1000; ++i) out.line(std::string(1000, 'r'));
  }
  const std::string written = Contents(dir.path("unclosed"));
  EXPECT_GE(written.size() + Writer::buffer_size, expected.size());
  EXPECT_EQ(written, expected.substr(0, written.size()));
}

void ReadsGiveTheFilesBytesWhicheverSideMakesThem(Spooler::Waiting waiting) {
  // Reads queued while writes keep the thread busy, taken at once, late or never (dropped),
  // some made by the owner while it waits for the one before: each taken one gives the bytes
  // the file holds there, its end and its failure as read_at.
  TempDir dir;
  std::mt19937 random(7);
  std::string text(4 << 20, '\0');
  for (char& c : text) c = static_cast<char>('a' + random() % 26);
  dir.write("text", text);
  const int fd = dir.open("text");
  const int unreadable = dir.open_for_writing("w");
  ASSERT_GE(fd, 0);
  ASSERT_GE(unreadable, 0);
  Spooler spooler;
  ASSERT_TRUE(spooler.start(waiting));
  Writer out;
  out.spool(&spooler);
  out.attach(dir.open_for_writing("out"), "out");
  int taken = 0, dropped = 0;
  for (int round = 0; round < 400; ++round) {
    struct Queued {
      ReadJob* job;
      long long offset;
      std::size_t size;
      std::vector<char> data;
    };
    // Now and then the first read is of the whole file, and the owner waits until the thread
    // has begun it, so that it is taken while being made and the one after it made meanwhile.
    const bool watched = random() % 3 == 0;
    std::vector<Queued> queued(1 + random() % 4);
    for (Queued& q : queued) {
      q.offset = static_cast<long long>(random() % (text.size() + 100));
      q.size = watched && &q == &queued[0] ? text.size() : 1 + random() % 200000;
      q.data.resize(q.size);
      const bool failing = random() % 20 == 0;
      q.job = &spooler.queue_read(failing ? unreadable : fd, q.data.data(), q.size, q.offset);
      if (failing) q.offset = -1;
    }
    WriteRecords(out, static_cast<unsigned>(round), static_cast<int>(random() % 2000));
    if (watched)
      while (queued[0].job->state.load() == ReadJob::queued) std::this_thread::yield();
    for (std::size_t i = 0; i < queued.size(); ++i) {
      const Queued& q = queued[i];
      if (random() % 4 == 0) {
        spooler.drop_read(*q.job);
        ++dropped;
        continue;
      }
      ReadJob* const meanwhile =
          i + 1 < queued.size() && (watched || random() % 2 == 0) ? queued[i + 1].job : nullptr;
      int error = 0;
      const long long got = spooler.take_read(*q.job, error, meanwhile);
      ++taken;
      if (q.offset < 0) {
        EXPECT_EQ(got, -1);
        EXPECT_EQ(error, EBADF);
        continue;
      }
      const std::size_t at = std::min(static_cast<std::size_t>(q.offset), text.size());
      const std::string_view expected = std::string_view(text).substr(at, q.size);
      ASSERT_EQ(got, static_cast<long long>(expected.size())) << "round " << round;
      EXPECT_TRUE(std::string_view(q.data.data(), expected.size()) == expected);
    }
  }
  EXPECT_TRUE(out.close());
  EXPECT_GT(taken, 500);
  EXPECT_GT(dropped, 100);
  close_file(fd);
  close_file(unreadable);
}

TEST(Spooler, ReadsGiveTheFilesBytesWhicheverSideMakesThem) {
  for (const auto& [waiting, name] : waitings) {
    SCOPED_TRACE(name);
    ReadsGiveTheFilesBytesWhicheverSideMakesThem(waiting);
  }
}

struct FailureCase {
  const char* what;
  std::function<int()> open;  // the descriptor the writer gets
  int error;                  // the failure it must report
};

TEST(Spooler, FailsAsAWriterWithoutOne) {
  TempDir dir;
  const std::string readable = dir.write("readable", "");
  const FailureCase cases[] = {
#if defined(_WIN32)
  // No device that is always full: the case of a full disk is Linux's alone.
#else
    {"a full disk", [] { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); }, ENOSPC},
#endif
    {"a file open for reading",
     [&readable] {
       int error = 0;
       return open_for_reading(readable, error);
     },
     EBADF},
  };
  for (const FailureCase& c : cases) {
    for (bool spooled : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (spooled ? ", spooled" : ", alone"));
      Spooler spooler;
      ASSERT_TRUE(spooler.start());
      Writer out;
      if (spooled) out.spool(&spooler);
      out.attach(c.open(), "out");
      out.line("a short record stays in the buffer");
      EXPECT_FALSE(out.failed());
      WriteRecords(out, 7, 2000);  // passes the buffer many times over
      EXPECT_TRUE(out.failed());
      EXPECT_EQ(out.error(), c.error);
      out.fail(EIO);  // the first failure sticks
      WriteRecords(out, 8, 2000);
      EXPECT_FALSE(out.close());
      EXPECT_EQ(out.error(), c.error);
    }
  }
}

TEST(Spooler, FailureMetOutsideTheWriterDropsWhatFollows) {
  for (bool spooled : {false, true}) {
    SCOPED_TRACE(spooled ? "spooled" : "alone");
    TempDir dir;
    const int fd = dir.open_for_writing("failed");
    ASSERT_GE(fd, 0);
    Spooler spooler;
    ASSERT_TRUE(spooler.start());
    {
      Writer out;
      if (spooled) out.spool(&spooler);
      out.attach(fd, "failed");
      out.line("before");
      ASSERT_TRUE(out.flush());
      out.fail(EIO);
      WriteRecords(out, 9, 2000);
      EXPECT_FALSE(out.close());
      EXPECT_EQ(out.error(), EIO);
    }
    EXPECT_EQ(Contents(dir.path("failed")), "before\n");
  }
}

TEST(Spooler, FailureMetOutsideComesAfterTheBuffersOnTheirWay) {
  // One full buffer handed over and not yet written: a writer without a spooler has already met
  // its failure, which stays the first.
#if defined(_WIN32)
  ZUM_SKIP("no device that is always full on Windows");
#else
  for (bool spooled : {false, true}) {
    SCOPED_TRACE(spooled ? "spooled" : "alone");
    Spooler spooler;
    ASSERT_TRUE(spooler.start());
    Writer out;
    if (spooled) out.spool(&spooler);
    out.attach(::open("/dev/full", O_WRONLY | O_CLOEXEC), "full");
    out.write(std::string(Writer::buffer_size + 6 * 1024, 'v'));
    out.fail(EIO);
    EXPECT_EQ(out.error(), ENOSPC);
  }
#endif
}

TEST(Spooler, NeverAttachedFailsWithoutWriting) {
  Spooler spooler;
  ASSERT_TRUE(spooler.start());
  Writer out;
  out.spool(&spooler);
  WriteRecords(out, 10, 2000);
  EXPECT_TRUE(out.failed());
  EXPECT_EQ(out.error(), EBADF);
}

// What the spooler's thread does when the system has put it on its owner's processor.
TEST(Processors, AThreadMovesOffItsProcessorAndMayRunOnAllAgain) {
  EXPECT_FALSE(move_off_processor(-1));
  const int processors = processors_available();
  const int here = current_processor();
#if defined(__linux__)
  if (processors < 2 || here < 0) ZUM_SKIP("one processor, or the system names none");
  EXPECT_TRUE(move_off_processor(here));
  EXPECT_EQ(processors_available(), processors);  // every one given back
#else
  // Elsewhere the system places the threads alone.
  EXPECT_FALSE(move_off_processor(here));
  EXPECT_EQ(processors_available(), processors);
#endif
}

}  // namespace
}  // namespace zum
