// Microbenchmarks of the pieces zumcat spends its time in: the line reader (common/line_reader.h
// and the line-reading rule of model/lines.h), runs of lines, and the record rewriters, line by
// line and in blocks; runs and blocks with each kernel this processor runs (BM_CopyRuns/avx512,
// BM_CopyRuns/sse2, ...), the others with the kernel ZUMCAT_KERNEL chooses. Not a test.
//
//   build/bench/zum_microbench [--benchmark_filter=REGEX]
//
// Output goes to /dev/null through the real Writer, so its buffering and system calls count;
// the reader reads a scratch file in $TMPDIR (else /tmp) that the page cache holds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/line_reader.h"
#include "common/writer.h"
#include "merge/groups.h"
#include "merge/materials.h"
#include "merge/polygon_line.h"
#include "model/lines.h"

namespace {

struct Rng {
  std::uint64_t s;
  std::uint64_t below(std::uint64_t n) {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(z ^ (z >> 31)) * n) >> 64);
  }
};

// Polygon lines like those of a model of a million vertices.
std::vector<std::string> polygon_lines(std::size_t n) {
  Rng r{1};
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t v = 1000000 + i, nn = 500000 + i / 2;
    std::string s = std::to_string(r.below(8) == 0 ? r.below(256) : 0);
    for (std::uint64_t x : {v, v + 1, v + 1001, v + 1000}) s += " " + std::to_string(x);
    for (int k = 0; k < 4; ++k) s += " " + std::to_string(nn + r.below(3));
    lines.push_back(s);
  }
  return lines;
}

std::vector<std::string> material_lines(std::size_t n) {
  Rng r{2};
  std::vector<std::string> lines;
  std::uint64_t at = 1000000;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t span = 1 + r.below(31);
    std::string s = std::to_string(at);
    if (span > 1) s += "-" + std::to_string(at + span - 1);
    at += span;
    s += r.below(2) == 0 ? " 0 A K 128 64 32"
                         : " 1 B T " + std::to_string(r.below(12)) + " 0 0 64 64";
    lines.push_back(s);
  }
  return lines;
}

std::vector<std::string> index_lines(std::size_t n) {
  Rng r{3};
  std::vector<std::string> lines;
  std::uint64_t at = 1000000;
  for (std::size_t i = 0; i < n; ++i) {
    std::string s;
    for (std::uint64_t k = 0, pieces = 3 + r.below(8); k < pieces; ++k) {
      std::uint64_t piece = 1 + r.below(6);
      if (k > 0) s += ",";
      s += std::to_string(at);
      if (piece > 1) s += "-" + std::to_string(at + piece - 1);
      at += piece;
    }
    lines.push_back(s);
  }
  return lines;
}

std::size_t total_bytes(const std::vector<std::string>& lines) {
  std::size_t n = 0;
  for (const auto& s : lines) n += s.size() + 1;
  return n;
}

void attach_null(zum::Writer& out) {
  int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  out.attach(fd, "/dev/null");
}

// A scratch file of vertex-like lines with a few comments, about 16 MB, removed at exit.
class LineFile {
 public:
  LineFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string path =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/zum_microbench.XXXXXX";
    fd_ = ::mkstemp(path.data());
    if (fd_ < 0) std::abort();
    ::unlink(path.c_str());
    Rng r{4};
    std::string text;
    while (text.size() < (16u << 20)) {
      if (r.below(1000) == 0) text += "# a comment\n";
      for (int k = 0; k < 3; ++k) {
        text += (k > 0 ? " " : "") + std::to_string(r.below(2000)) + "." +
                std::to_string(100000 + r.below(900000));
      }
      text += "\n";
    }
    if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    size_ = text.size();
  }
  ~LineFile() { ::close(fd_); }
  // A new descriptor on the file, at its start.
  int open() const {
    int fd = ::dup(fd_);
    ::lseek(fd, 0, SEEK_SET);
    return fd;
  }
  std::size_t size() const { return size_; }

 private:
  int fd_ = -1;
  std::size_t size_ = 0;
};

const LineFile& line_file() {
  static LineFile file;
  return file;
}

void BM_LineReader(benchmark::State& state) {
  const LineFile& file = line_file();
  std::size_t lines = 0;
  for (auto _ : state) {
    zum::LineReader reader(file.open());
    std::string_view line;
    while (reader.next(line) == zum::LineReader::Status::line) {
      benchmark::DoNotOptimize(line.data());
      ++lines;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(lines));
}
BENCHMARK(BM_LineReader)->Unit(benchmark::kMillisecond);

// The line-reading rule over the same file: white space dropped, comments skipped.
void BM_ModelReader(benchmark::State& state) {
  const LineFile& file = line_file();
  std::size_t lines = 0;
  for (auto _ : state) {
    zum::ModelReader reader;
    reader.attach(file.open(), "lines");
    std::string_view line;
    while (reader.next(line)) {
      benchmark::DoNotOptimize(line.data());
      ++lines;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(lines));
}
BENCHMARK(BM_ModelReader)->Unit(benchmark::kMillisecond);

// Vertex and normal lines: read by the rule and copied to a writer, as merge_polygons does.
void BM_CopyLines(benchmark::State& state) {
  const LineFile& file = line_file();
  zum::Writer out;
  attach_null(out);
  for (auto _ : state) {
    zum::ModelReader reader;
    reader.attach(file.open(), "lines");
    std::string_view line;
    while (reader.next(line)) out.line(line);
  }
  out.flush();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_CopyLines)->Unit(benchmark::kMillisecond);

// The same lines as runs, as the polygon file's reader hands them on: found in the reader's
// buffer by the kernel `table` and copied to the writer a block at a time.
void BM_CopyRuns(benchmark::State& state, const zum::Kernels* table) {
  const LineFile& file = line_file();
  zum::Writer out;
  attach_null(out);
  for (auto _ : state) {
    zum::LineReader reader(file.open());
    reader.use_kernels(*table);
    for (;;) {
      long long count = 0;
      out.write(reader.next_run(1LL << 60, count));
      std::string_view line;
      if (reader.next(line) != zum::LineReader::Status::line) break;
      out.line(line);
    }
  }
  out.flush();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void BM_WritePolygonLine(benchmark::State& state) {
  static const std::vector<std::string> lines = polygon_lines(4096);
  zum::Writer out;
  attach_null(out);
  bool held = false;
  zum::FlagForm form;
  for (auto _ : state) {
    for (const auto& s : lines)
      benchmark::DoNotOptimize(
          zum::write_polygon_line(s, 12345678, 6172839, zum::DigitFlags::decimal, out, held, form));
  }
  out.flush();
  state.SetLabel(zum::kernels().name);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(lines)));
}
BENCHMARK(BM_WritePolygonLine);

// The same lines in one block, as the merge rewrites a run of them, by the kernel `table`; with
// -x (`hex`) their flags are read in hexadecimal.
void BM_WritePolygonLines(benchmark::State& state, const zum::Kernels* table, bool hex) {
  static const std::vector<std::string> lines = polygon_lines(4096);
  std::string block;
  for (const auto& s : lines) block += s + '\n';
  zum::Writer out;
  attach_null(out);
  zum::FlagCensus flags;
  for (auto _ : state) {
    zum::write_polygon_lines(
        block, 12345678, 6172839, hex ? zum::DigitFlags::hexadecimal : zum::DigitFlags::decimal,
        out, flags, 1, [](long long, bool, bool) {}, *table);
  }
  out.flush();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
}

void BM_RewriteMaterial(benchmark::State& state) {
  static const std::vector<std::string> lines = material_lines(4096);
  zum::Writer out;
  attach_null(out);
  for (auto _ : state) {
    for (const auto& s : lines) {
      zum::rewrite_material(s, 12345678, 40, out);
      out.put('\n');
    }
  }
  out.flush();
  state.SetLabel(zum::kernels().name);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(lines)));
}
BENCHMARK(BM_RewriteMaterial);

void BM_RewriteIndexLine(benchmark::State& state) {
  static const std::vector<std::string> lines = index_lines(4096);
  zum::Writer out;
  attach_null(out);
  for (auto _ : state) {
    for (const auto& s : lines) {
      zum::rewrite_index_line(s, 12345678, out);
      out.put('\n');
    }
  }
  out.flush();
  state.SetLabel(zum::kernels().name);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(lines)));
}
BENCHMARK(BM_RewriteIndexLine);

}  // namespace

int main(int argc, char** argv) {
  // The benchmarks of the kernels' loops, once for each kernel, named by it.
  for (const zum::Kernels* table : zum::available_kernels()) {
    const std::string name = table->name;
    benchmark::RegisterBenchmark(("BM_CopyRuns/" + name).c_str(), BM_CopyRuns, table)
        ->Unit(benchmark::kMillisecond);
    for (const bool hex : {false, true}) {
      benchmark::RegisterBenchmark(("BM_WritePolygonLines/" + name + (hex ? "/x" : "")).c_str(),
                                   BM_WritePolygonLines, table, hex);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
