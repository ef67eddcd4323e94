#include "common/compat.h"

// Caller obligations are programming errors and are checked in every build, release included.
#undef NDEBUG
#include <bit>
#include <cassert>
#include <cstring>
#include <utility>

namespace zum {

static_assert(CFile::begin == SEEK_SET && CFile::current == SEEK_CUR && CFile::end == SEEK_END,
              "seek origins are handed to the stream unchanged");
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "units are converted by reversing their bytes");

// Kept as a macro so that the failure report names the operation and line that was misused; the
// condition text is kept exactly as written.
// clang-format off
#define ZUM_ASSERT_OPEN() assert(fp != (FILE *)NULL)
// clang-format on

namespace {

template <typename Unit>
void ConvertUnit(CFile &file, UCHAR *at) {
  // The caller's buffer need not be aligned for the unit, so the unit is converted in a copy.
  Unit unit;
  std::memcpy(&unit, at, sizeof unit);
  file.EbChange(&unit);
  std::memcpy(at, &unit, sizeof unit);
}

// Converts one unit of width bytes between host order and file order (least significant byte
// first). Both directions are the same reversal, and on a little-endian host there is none.
void Convert(CFile &file, UCHAR *at, UINT width) {
  if constexpr (std::endian::native == std::endian::big) {
    if (width == sizeof(ULONG)) {
      ConvertUnit<ULONG>(file, at);
    } else {
      ConvertUnit<USHORT>(file, at);
    }
  } else {
    (void)file;
    (void)at;
    (void)width;
  }
}

// Sizes that are a multiple of 4 travel as 32-bit units, all others as 16-bit units.
UINT UnitWidth(UINT size) { return size % 4 == 0 ? 4 : 2; }

}  // namespace

CFile::CFile() : fp(nullptr) {}

CFile::CFile(const char *fileName, const char *type) : fp(nullptr) { CFile::Open(fileName, type); }

CFile::~CFile() {
  if (fp != nullptr) CFile::Close();
}

BOOL CFile::Open(const char *fileName, const char *type) {
  fp = std::fopen(fileName, type);
  return fp != nullptr ? 1 : 0;
}

void CFile::Close() {
  ZUM_ASSERT_OPEN();
  std::fclose(fp);
  fp = nullptr;
}

UINT CFile::Read(void *ptr, UINT size) {
  ZUM_ASSERT_OPEN();
  assert(ptr != NULL);
  auto *bytes = static_cast<UCHAR *>(ptr);
  const UINT width = UnitWidth(size);
  const UINT whole = size - size % width;
  for (UINT at = 0; at < whole; at += width) {
    // An incomplete unit is neither counted nor converted.
    if (std::fread(bytes + at, width, 1, fp) != 1) return at;
    Convert(*this, bytes + at, width);
  }
  if (whole != size && std::fread(bytes + whole, 1, 1, fp) != 1) return whole;
  return size;
}

int CFile::Write(void *ptr, UINT size) {
  ZUM_ASSERT_OPEN();
  assert(ptr != NULL);
  auto *bytes = static_cast<UCHAR *>(ptr);
  const UINT width = UnitWidth(size);
  const UINT whole = size - size % width;
  for (UINT at = 0; at < whole; at += width) {
    Convert(*this, bytes + at, width);
    if (std::fwrite(bytes + at, width, 1, fp) != 1) return -1;
  }
  // The odd last byte of a 16-bit size has no partner to change places with.
  if (whole != size && std::fwrite(bytes + whole, 1, 1, fp) != 1) return -1;
  return 1;
}

void CFile::EbChange(ULONG *dp) {
  auto *b = reinterpret_cast<UCHAR *>(dp);
  std::swap(b[0], b[3]);
  std::swap(b[1], b[2]);
}

void CFile::EbChange(USHORT *dp) {
  auto *b = reinterpret_cast<UCHAR *>(dp);
  std::swap(b[0], b[1]);
}

long CFile::Seek(long offset, int whence) {
  ZUM_ASSERT_OPEN();
  assert(whence == CFile::begin || whence == CFile::end || whence == CFile::current);
  if (std::fseek(fp, offset, whence) != 0) return -1;
  return std::ftell(fp);
}

void CFile::Flush() {
  ZUM_ASSERT_OPEN();
  std::fflush(fp);
}

DWORD CFile::GetLength() const {
  ZUM_ASSERT_OPEN();
  // Measuring moves the stream but puts it back, so the file is unchanged as its users see it;
  // the moves go through Seek so that a derived class's positioning is honoured.
  auto *self = const_cast<CFile *>(this);
  const long here = self->Seek(0, CFile::current);
  const long length = self->Seek(0, CFile::end);
  self->Seek(here, CFile::begin);
  return static_cast<DWORD>(length);
}

}  // namespace zum
