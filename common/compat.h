#pragma once
// Fixed-width type names shared by the tools, and CFile, the binary file of 16- and 32-bit units.
#include <cstdint>
#include <cstdio>

namespace zum {

using BOOL = std::int32_t;  // 1 true, 0 false
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using USHORT = std::uint16_t;
using UCHAR = std::uint8_t;

// A buffered binary file whose 32-bit and 16-bit units are stored least significant byte first on
// every host, so that files move between machines unchanged while the program sees host order.
//
// Read and Write convert through the virtual EbChange, and GetLength, SeekToEnd and SeekToBegin
// position through the virtual Seek, so a derived class can replace the unit conversion or the
// positioning. Caller obligations (the file is open for every operation but Open; buffers are not
// null; seek origins are begin, current or end; Open only on a closed file) are programming
// errors: the first three are checked by assertions in every build.
class CFile {
 public:
  // Seek origins, the same values as the standard I/O library's; passed to the stream unchanged.
  static constexpr int begin = 0;
  static constexpr int current = 1;
  static constexpr int end = 2;

  CFile();
  // Opens like Open but keeps no result: a caller that must know uses CFile() and Open.
  CFile(const char *fileName, const char *type);
  // The stream is owned: a copy would close it twice.
  CFile(const CFile &) = delete;
  CFile &operator=(const CFile &) = delete;
  virtual ~CFile();

  // Opens fileName with the standard I/O open-mode string type; 1 when opened, 0 when not.
  virtual BOOL Open(const char *fileName, const char *type);
  virtual void Close();
  // Reads size bytes: as 32-bit units when size is a multiple of 4, otherwise as 16-bit units and,
  // for an odd size, one last byte as it is. Returns the bytes really read: complete units only,
  // plus the last odd byte.
  virtual UINT Read(void *ptr, UINT size);
  // Writes size bytes in the units Read uses; 1 when all were written, -1 at the first unit the
  // stream does not take. Units are converted in the caller's buffer, which afterwards holds them
  // in file byte order (the units up to the failed one, after a failure).
  virtual int Write(void *ptr, UINT size);
  // Reverse the bytes of one unit in place, whatever the host's byte order.
  virtual void EbChange(ULONG *dp);
  virtual void EbChange(USHORT *dp);
  // The position reported by the stream after the move, or -1 when the stream refuses it.
  virtual long Seek(long offset, int whence);
  virtual void Flush();
  // The length in bytes; the position is restored.
  virtual DWORD GetLength() const;

  DWORD SeekToEnd() { return static_cast<DWORD>(Seek(0, CFile::end)); }
  void SeekToBegin() { Seek(0, CFile::begin); }

 private:
  std::FILE *fp;  // null while closed
};

}  // namespace zum
