#include "common/line_reader.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/host.h"
#include "common/system.h"

namespace zum {

namespace {
constexpr std::size_t initial_capacity = 128 * 1024;
}

LineReader::LineReader(int fd, bool owns, CarriageReturns carriage_returns)
    : fd_(fd),
      owns_(owns),
      buf_(new char[initial_capacity]),
      cap_(initial_capacity),
      carriage_returns_(carriage_returns) {
  if (fd_ < 0) at_eof_ = true;
}

LineReader::~LineReader() {
  if (owns_ && fd_ >= 0) close_file(fd_);
}

// Reads more bytes behind the pending ones, making room first. False at end of file or error.
bool LineReader::fill() {
  if (begin_ > 0) {
    std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == cap_) {
    // A line longer than the buffer: grow it, so that no line is ever split.
    std::unique_ptr<char[]> bigger(new char[cap_ * 2]);
    std::memcpy(bigger.get(), buf_.get(), end_);
    buf_ = std::move(bigger);
    cap_ *= 2;
  }
  const long long got = read_some(fd_, buf_.get() + end_, cap_ - end_, error_);
  if (got > 0) {
    end_ += static_cast<std::size_t>(got);
    return true;
  }
  at_eof_ = true;
  return false;
}

namespace {

// A line that begins with one of these is not passed unchanged by a model's line rule.
inline bool stops_a_run(char c) {
  const auto first = static_cast<unsigned char>(c);
  return first <= ' ' || first == '#' || first == '@';
}

// The end of the run of at most `max_lines` whole lines from `p`, the first of which is known to
// begin with a byte that does not stop a run; `n` gets how many lines. The run also ends before
// a line whose newline follows a carriage return, which next() takes without it. Line by line.
[[maybe_unused]] const char* run_end_by_lines(const char* p, const char* end, long long max_lines,
                                              long long& n) {
  n = 0;
  while (n < max_lines && p < end) {
    if (stops_a_run(*p)) break;
    const char* nl =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    // The line holds its first byte, so the byte before its newline is its own.
    if (nl == nullptr || nl[-1] == '\r') break;
    p = nl + 1;
    ++n;
  }
  return p;
}

#if defined(ZUM_SSE2)
// Bit i set where byte i of the 64 at `text` is a newline, and where it stops a run.
struct RunMasks {
  std::uint64_t newlines, stops;
};

inline RunMasks run_masks(const char* text) {
  std::uint64_t newlines = 0, stops = 0;
  const __m128i blank = _mm_set1_epi8(' ');
  for (int w = 0; w < 4; ++w) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * w));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, blank), x);  // up to ' '
    const __m128i stop = _mm_or_si128(low, _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('#')),
                                                        _mm_cmpeq_epi8(x, _mm_set1_epi8('@'))));
    const __m128i nl = _mm_cmpeq_epi8(x, _mm_set1_epi8('\n'));
    newlines |= static_cast<std::uint64_t>(_mm_movemask_epi8(nl) & 0xFFFF) << (16 * w);
    stops |= static_cast<std::uint64_t>(_mm_movemask_epi8(stop) & 0xFFFF) << (16 * w);
  }
  return {newlines, stops};
}

// The first of the newlines marked in `candidates`, bits of the 64 bytes at `step`, that follows a
// carriage return, as a mask; 0 when none does. Bit 0 stands for a newline at `step` itself, whose
// byte before lies in the step before.
[[gnu::cold]] inline std::uint64_t newline_after_carriage_return(const char* step,
                                                                 std::uint64_t candidates) {
  for (; candidates != 0; candidates &= candidates - 1) {
    const int at = std::countr_zero(candidates);
    if (step[at - 1] == '\r') return std::uint64_t{1} << at;
  }
  return 0;
}

// run_end_by_lines, 64 bytes a step: the lines of a step are its newlines, each line's first byte
// the byte after a newline. The last bytes are looked at in a copy padded with zeros (Bytes64),
// which stop a run. `masks(text)` gives the RunMasks of the 64 bytes at `text`.
// A newline after a carriage return cuts the run before its line. A carriage return is a byte
// that stops a run, so only a newline after such a byte is looked at, byte by byte: in most
// models none is (a blank at the end of a line is the usual other one).
template <class Masks>
[[gnu::always_inline]] inline const char* run_end_by_masks(const char* p, const char* end,
                                                           long long max_lines, long long& n,
                                                           Masks masks) {
  n = 0;
  const char* last = p;            // after the last newline of the run so far
  std::uint64_t carried = 0;       // a line begins at the step's first byte
  std::uint64_t carried_stop = 0;  // the byte before the step's first stops a run
  Bytes64 window;
  for (const char* step = p; step < end; step += 64) {
    const auto left = static_cast<std::size_t>(end - step);
    const RunMasks m = masks(window.at(step, end));
    // The first bytes of lines that stop the run, and the first newline after a carriage
    // return. The byte before each newline is in the buffer: the run's first byte is none.
    std::uint64_t stopped = ((m.newlines << 1) | carried) & m.stops;
    if (const std::uint64_t after_stop = ((m.stops << 1) | carried_stop) & m.newlines) [[unlikely]]
      stopped |= newline_after_carriage_return(step, after_stop);
    // The lines that end before the first line that stops the run.
    const std::uint64_t ends = stopped != 0 ? m.newlines & (stopped - 1) & ~stopped : m.newlines;
    // Counted one by one: a step holds few lines, and the count may end among them.
    for (std::uint64_t left_to_count = ends; left_to_count != 0;
         left_to_count &= left_to_count - 1) {
      if (++n == max_lines) return step + std::countr_zero(left_to_count) + 1;
    }
    if (ends != 0) last = step + (63 - std::countl_zero(ends)) + 1;
    if (stopped != 0 || left <= 64) break;
    carried = m.newlines >> 63;
    carried_stop = m.stops >> 63;
  }
  return last;
}

const char* run_end_sse2(const char* p, const char* end, long long max_lines, long long& n) {
  return run_end_by_masks(p, end, max_lines, n, run_masks);
}

#if defined(ZUM_AVX512)
// run_masks in one 64-byte step.
struct WideRunMasks {
  ZUM_AVX512_TARGET RunMasks operator()(const char* text) const {
    const __m512i x = _mm512_loadu_si512(text);
    const __mmask64 stops = _mm512_cmple_epu8_mask(x, _mm512_set1_epi8(' ')) |
                            _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('#')) |
                            _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('@'));
    return {_cvtmask64_u64(_mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\n'))),
            _cvtmask64_u64(stops)};
  }
};

ZUM_AVX512_TARGET
const char* run_end_avx512(const char* p, const char* end, long long max_lines, long long& n) {
  return run_end_by_masks(p, end, max_lines, n, WideRunMasks{});
}
#endif
#endif

}  // namespace

std::string_view LineReader::next_run(long long max_lines, long long& count) {
  const char* const from = buf_.get() + begin_;
  const char* const end = buf_.get() + end_;
  const char* p = from;
  long long n = 0;
  if (max_lines > 0 && p < end && !stops_a_run(*p)) {
#if defined(ZUM_SSE2)
#if defined(ZUM_AVX512)
    if (vectors_ == Vectors::best && avx512_available())
      p = run_end_avx512(from, end, max_lines, n);
    else
#endif
      p = run_end_sse2(from, end, max_lines, n);
#else
    p = run_end_by_lines(from, end, max_lines, n);
#endif
  }
  const auto size = static_cast<std::size_t>(p - from);
  begin_ += size;
  if (size > 0) scanned_ = 0;
  line_number_ += n;
  count = n;
  return std::string_view(from, size);
}

LineReader::Status LineReader::next_after_buffer(std::string_view& line) {
  for (;;) {
    const std::size_t pending = end_ - begin_;
    if (scanned_ < pending) {
      const char* from = buf_.get() + begin_;
      const void* nl = std::memchr(from + scanned_, '\n', pending - scanned_);
      if (nl != nullptr) {
        const std::size_t len = static_cast<std::size_t>(static_cast<const char*>(nl) - from);
        line = std::string_view(from, len - ends_in_carriage_return(from, len));
        begin_ += len + 1;
        scanned_ = 0;
        ++line_number_;
        return Status::line;
      }
      scanned_ = pending;
    }
    if (at_eof_ || !fill()) {
      if (error_ != 0 && !error_returned_) {
        // What was read before the failure is not a line: the reader gives it up.
        error_returned_ = true;
        begin_ = end_ = scanned_ = 0;
        return Status::error;
      }
      if (begin_ < end_) {
        // The last line, without a newline: a carriage return at the end of the file ends it.
        const char* from = buf_.get() + begin_;
        line = std::string_view(from, end_ - begin_ - ends_in_carriage_return(from, end_ - begin_));
        begin_ = end_;
        scanned_ = 0;
        ++line_number_;
        return Status::line;
      }
      return Status::end;
    }
  }
}

}  // namespace zum
