#include "common/compat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace zum {
namespace {

using Bytes = std::vector<UCHAR>;

constexpr bool kBigEndianHost = std::endian::native == std::endian::big;
constexpr UCHAR kSentinel = 0xEE;

// One unit of a buffer as the program sees it: a value in host order and its width in bytes (4, 2,
// or 1 for the odd last byte).
struct Unit {
  ULONG value;
  UINT width;
};

// Lays units out in host byte order, as a program would fill its buffer.
Bytes Lay(const std::vector<Unit> &units) {
  Bytes out;
  for (const Unit &u : units) {
    UCHAR raw[4];
    if (u.width == 4) {
      std::memcpy(raw, &u.value, 4);
    } else if (u.width == 2) {
      const auto v = static_cast<USHORT>(u.value);
      std::memcpy(raw, &v, 2);
    } else {
      raw[0] = static_cast<UCHAR>(u.value);
    }
    out.insert(out.end(), raw, raw + u.width);
  }
  return out;
}

// Bytes 01, 02, ... n: every position distinguishable, so any misplaced byte shows.
Bytes Counting(size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<UCHAR>(i + 1);
  return out;
}

class CFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::new_temp_dir("zum"); }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string Path(const char *name) const { return (dir_ / name).string(); }

  std::string Make(const Bytes &content) const {
    const std::string path = Path("data");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(content.data()),
               static_cast<std::streamsize>(content.size()));
    return path;
  }

  static Bytes Contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir_;
};

struct WriteCase {
  std::vector<Unit> units;
  Bytes file;
};

// Sizes that are a multiple of 4 travel as 32-bit units, others as 16-bit units plus an odd byte;
// every unit lands in the file least significant byte first.
TEST_F(CFileTest, WriteStoresUnitsLeastSignificantByteFirstAndReadRestoresThem) {
  const std::vector<WriteCase> cases = {
      {{}, {}},
      {{{0x0201, 2}}, Counting(2)},
      {{{0x04030201, 4}}, Counting(4)},
      {{{0x0201, 2}, {0x0403, 2}, {0x0605, 2}}, Counting(6)},
      {{{0x0201, 2}, {0x0403, 2}, {0x0605, 2}, {0x07, 1}}, Counting(7)},
      {{{0x04030201, 4}, {0x08070605, 4}}, Counting(8)},
  };
  for (const WriteCase &c : cases) {
    const Bytes host = Lay(c.units);
    const auto size = static_cast<UINT>(host.size());
    SCOPED_TRACE("size " + std::to_string(size));
    const std::string path = Path("out");

    // One byte beyond the data: never null, and shows a transfer past size.
    Bytes buf = host;
    buf.push_back(kSentinel);
    {
      CFile f;
      ASSERT_EQ(f.Open(path.c_str(), "wb"), 1);
      EXPECT_EQ(f.Write(buf.data(), size), 1);
    }
    EXPECT_EQ(Contents(path), c.file);
    // The buffer is left in file byte order.
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + size), c.file);
    EXPECT_EQ(buf.back(), kSentinel);

    Bytes back(size + 1, kSentinel);
    CFile f;
    ASSERT_EQ(f.Open(path.c_str(), "rb"), 1);
    EXPECT_EQ(f.Read(back.data(), size), size);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + size), host);
    EXPECT_EQ(back.back(), kSentinel);
  }
}

struct ReadCase {
  size_t file_size;
  UINT size;
  UINT got;
  std::vector<Unit> units;  // what the counted bytes hold, in host order
};

// Only complete units count; an incomplete one ends the read. Longer files show that no more than
// size bytes are taken.
TEST_F(CFileTest, ReadCountsCompleteUnitsOnly) {
  const std::vector<ReadCase> cases = {
      {0, 0, 0, {}},
      {0, 2, 0, {}},
      {3, 4, 0, {}},
      {6, 8, 4, {{0x04030201, 4}}},
      {7, 8, 4, {{0x04030201, 4}}},
      {9, 8, 8, {{0x04030201, 4}, {0x08070605, 4}}},
      {5, 6, 4, {{0x0201, 2}, {0x0403, 2}}},
      {5, 7, 4, {{0x0201, 2}, {0x0403, 2}}},
      {6, 7, 6, {{0x0201, 2}, {0x0403, 2}, {0x0605, 2}}},
      {9, 7, 7, {{0x0201, 2}, {0x0403, 2}, {0x0605, 2}, {0x07, 1}}},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE("file " + std::to_string(c.file_size) + ", size " + std::to_string(c.size));
    const std::string path = Make(Counting(c.file_size));
    Bytes buf(c.size + 1, kSentinel);
    CFile f;
    ASSERT_EQ(f.Open(path.c_str(), "rb"), 1);
    EXPECT_EQ(f.Read(buf.data(), c.size), c.got);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + c.got), Lay(c.units));
    EXPECT_EQ(buf.back(), kSentinel);
  }
}

TEST_F(CFileTest, TransferFailures) {
  const std::string path = Make(Counting(8));
  Bytes buf = Counting(8);

  CFile read_only;
  ASSERT_EQ(read_only.Open(path.c_str(), "rb"), 1);
  EXPECT_EQ(read_only.Write(buf.data(), 8), -1);
  EXPECT_EQ(read_only.Write(buf.data(), 6), -1);
  read_only.Close();
  EXPECT_EQ(Contents(path), Counting(8));

  CFile write_only;
  ASSERT_EQ(write_only.Open(path.c_str(), "wb"), 1);
  EXPECT_EQ(write_only.Read(buf.data(), 8), 0u);
}

TEST_F(CFileTest, EbChangeReversesUnitsUnconditionally) {
  CFile f;
  ULONG l = 0x01020304;
  f.EbChange(&l);
  EXPECT_EQ(l, 0x04030201u);
  f.EbChange(&l);
  EXPECT_EQ(l, 0x01020304u);

  USHORT s = 0x0102;
  f.EbChange(&s);
  EXPECT_EQ(s, 0x0201);
  f.EbChange(&s);
  EXPECT_EQ(s, 0x0102);
}

TEST_F(CFileTest, SeekReportsThePositionOrFailure) {
  const std::string path = Make(Counting(10));
  CFile f;
  ASSERT_EQ(f.Open(path.c_str(), "rb"), 1);
  EXPECT_EQ(f.Seek(4, CFile::begin), 4);
  EXPECT_EQ(f.Seek(2, CFile::current), 6);
  EXPECT_EQ(f.Seek(-1, CFile::end), 9);
  EXPECT_EQ(f.Seek(-1, CFile::begin), -1);
  EXPECT_EQ(f.Seek(-20, CFile::current), -1);
  EXPECT_EQ(f.SeekToEnd(), 10u);
  f.SeekToBegin();
  EXPECT_EQ(f.Seek(0, CFile::current), 0);
}

TEST_F(CFileTest, GetLengthKeepsThePosition) {
  const std::string path = Make(Counting(10));
  CFile f;
  ASSERT_EQ(f.Open(path.c_str(), "rb"), 1);
  ASSERT_EQ(f.Seek(3, CFile::begin), 3);
  EXPECT_EQ(f.GetLength(), 10u);
  EXPECT_EQ(f.Seek(0, CFile::current), 3);
  // Two bytes travel as one 16-bit unit: file bytes 04 05 hold the value 0x0504.
  Bytes buf(2);
  ASSERT_EQ(f.Read(buf.data(), 2), 2u);
  EXPECT_EQ(buf, Lay({{0x0504, 2}}));
}

TEST_F(CFileTest, OpeningAndClosing) {
  const std::string missing = Path("missing");
  { CFile never_opened; }
  {
    CFile failed;
    EXPECT_EQ(failed.Open(missing.c_str(), "rb"), 0);
  }
  { CFile failed(missing.c_str(), "rb"); }

  // The named constructor opens, and destruction closes, so buffered units reach the file.
  const std::string path = Path("named");
  {
    CFile f(path.c_str(), "wb");
    Bytes buf = Lay({{0x04030201, 4}});
    EXPECT_EQ(f.Write(buf.data(), 4), 1);
  }
  EXPECT_EQ(Contents(path), Counting(4));

  // A closed object can be opened again.
  CFile f;
  ASSERT_EQ(f.Open(path.c_str(), "rb"), 1);
  f.Close();
  ASSERT_EQ(f.Open(path.c_str(), "rb"), 1);
  EXPECT_EQ(f.GetLength(), 4u);
}

// Records the calls that reach the virtual slots before doing the ordinary work.
class Recording : public CFile {
 public:
  using CFile::CFile;
  void EbChange(ULONG *dp) override {
    ++longs;
    CFile::EbChange(dp);
  }
  void EbChange(USHORT *dp) override {
    ++shorts;
    CFile::EbChange(dp);
  }
  long Seek(long offset, int whence) override {
    seeks.emplace_back(offset, whence);
    return CFile::Seek(offset, whence);
  }

  int longs = 0;
  int shorts = 0;
  std::vector<std::pair<long, int>> seeks;
};

TEST_F(CFileTest, DerivedConversionIsReachedThroughTheBase) {
  Recording rec;
  CFile &base = rec;
  ULONG l = 0x01020304;
  USHORT s = 0x0102;
  base.EbChange(&l);
  base.EbChange(&s);
  EXPECT_EQ(rec.longs, 1);
  EXPECT_EQ(rec.shorts, 1);
  EXPECT_EQ(l, 0x04030201u);
  EXPECT_EQ(s, 0x0201);
}

// A big-endian host converts every unit through the virtual slot; a little-endian host already
// holds file order and converts nothing.
TEST_F(CFileTest, TransfersConvertOnlyOnABigEndianHost) {
  const std::string path = Path("units");
  Bytes buf = Counting(8);
  Recording rec;
  CFile &base = rec;
  ASSERT_EQ(base.Open(path.c_str(), "w+b"), 1);
  EXPECT_EQ(base.Write(buf.data(), 8), 1);  // two 32-bit units
  EXPECT_EQ(base.Write(buf.data(), 7), 1);  // three 16-bit units and a byte
  base.SeekToBegin();
  EXPECT_EQ(base.Read(buf.data(), 8), 8u);
  EXPECT_EQ(base.Read(buf.data(), 7), 7u);
  EXPECT_EQ(rec.longs, kBigEndianHost ? 4 : 0);
  EXPECT_EQ(rec.shorts, kBigEndianHost ? 6 : 0);
}

TEST_F(CFileTest, PositioningHelpersGoThroughSeek) {
  const std::string path = Make(Counting(10));
  Recording rec;
  CFile &base = rec;
  ASSERT_EQ(base.Open(path.c_str(), "rb"), 1);
  ASSERT_EQ(base.Seek(3, CFile::begin), 3);

  rec.seeks.clear();
  EXPECT_EQ(base.GetLength(), 10u);
  using Calls = std::vector<std::pair<long, int>>;
  EXPECT_EQ(rec.seeks, (Calls{{0, CFile::current}, {0, CFile::end}, {3, CFile::begin}}));

  rec.seeks.clear();
  EXPECT_EQ(base.SeekToEnd(), 10u);
  base.SeekToBegin();
  EXPECT_EQ(rec.seeks, (Calls{{0, CFile::end}, {0, CFile::begin}}));
}

// The failure report quotes the condition; match it literally.
std::string Literal(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) out += '\\';
    out += c;
  }
  return out;
}

using CFileDeathTest = CFileTest;

TEST_F(CFileDeathTest, OperationsOnAClosedFile) {
  const std::string open = Literal("fp != (FILE *)NULL");
  UCHAR buf[4] = {};
  const std::vector<std::pair<const char *, std::function<void(CFile &)>>> ops = {
      {"Close", [](CFile &f) { f.Close(); }},
      {"Read", [&buf](CFile &f) { f.Read(buf, 4); }},
      {"Write", [&buf](CFile &f) { f.Write(buf, 4); }},
      {"Seek", [](CFile &f) { f.Seek(0, CFile::begin); }},
      {"Flush", [](CFile &f) { f.Flush(); }},
      {"GetLength", [](CFile &f) { f.GetLength(); }},
      {"SeekToEnd", [](CFile &f) { f.SeekToEnd(); }},
      {"SeekToBegin", [](CFile &f) { f.SeekToBegin(); }},
  };
  CFile never_opened;
  for (const auto &[name, op] : ops) {
    SCOPED_TRACE(name);
    EXPECT_DEATH(op(never_opened), open);
  }

  // Close leaves the object closed.
  const std::string path = Make(Counting(4));
  CFile closed;
  ASSERT_EQ(closed.Open(path.c_str(), "rb"), 1);
  closed.Close();
  EXPECT_DEATH(closed.Read(buf, 4), open);
}

TEST_F(CFileDeathTest, NullBuffer) {
  const std::string path = Make(Counting(4));
  CFile f;
  ASSERT_EQ(f.Open(path.c_str(), "r+b"), 1);
  const std::string null = Literal("ptr != NULL");
  EXPECT_DEATH(f.Read(nullptr, 4), null);
  EXPECT_DEATH(f.Write(nullptr, 4), null);
  EXPECT_DEATH(f.Read(nullptr, 0), null);
}

TEST_F(CFileDeathTest, UnknownSeekOrigin) {
  const std::string path = Make(Counting(4));
  CFile f;
  ASSERT_EQ(f.Open(path.c_str(), "rb"), 1);
  const std::string origin =
      Literal("whence == CFile::begin || whence == CFile::end || whence == CFile::current");
  EXPECT_DEATH(f.Seek(0, 3), origin);
  EXPECT_DEATH(f.Seek(0, -1), origin);
}

}  // namespace
}  // namespace zum
