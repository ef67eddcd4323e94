// zumgen: writes synthetic, valid zumcat models for the benchmark.
//
//   zumgen [--seed N] [--models N] [--size BYTES[K|M|G]] [--prefix NAME] DIR
//
// Writes NAME00.zum, NAME00.ply, NAME00.mat, NAME00.grp, NAME01.zum ... into DIR (created with
// its parents if missing), about BYTES in all (K, M and G are powers of 1024), and prints one
// line per model and a total. The same arguments always give the same bytes. The models differ
// in size (each takes a random share of the total), and each is a grid mesh:
//   - .ply: V vertex lines and V/2 normal lines of three fixed-point floats, V quad or triangle
//     polygon lines of nine integers (a flag, mostly 0, sometimes up to 255, which zumcat
//     rewrites in hexadecimal; four vertex and four normal indices, all valid);
//   - .mat: records every ~16 polygons with ranges and lists, of the types K, T, D and H
//     (T, D and H carry a texture index below the model's NTEX);
//   - .grp: a few hundred groups covering all polygons, each with index lines of ranges and lists;
//   - .zum: PLY=, MAT=, GRP=, NTEX= and the TEX[k]= lines, names relative to DIR.
// Names in the .zum files are relative to DIR, so zumcat must run there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "zumgen: %s\n", what.c_str());
  std::exit(1);
}

// splitmix64: small, fast, and the same on every host.
struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n), n > 0.
  std::uint64_t below(std::uint64_t n) {
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(next()) * n) >> 64);
  }
};

Rng fork(Rng& parent) { return Rng{parent.next()}; }

// Buffered output to a file, or, without a file, a byte counter.
class Out {
 public:
  static constexpr std::size_t cap = 1 << 20;
  explicit Out(int fd = -1, std::string name = {})
      : fd_(fd), name_(std::move(name)), buf_(new char[cap]) {}
  ~Out() { close(); }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  // Room for `n` bytes (n <= 4096) at the returned pointer; hand the end back to `done`.
  char* room(std::size_t n) {
    if (cap - pos_ < n) flush();
    return buf_.get() + pos_;
  }
  void done(char* end) { pos_ = static_cast<std::size_t>(end - buf_.get()); }
  void text(const std::string& s) {
    for (std::size_t k = 0; k < s.size(); k += 4096) {
      std::size_t n = std::min<std::size_t>(4096, s.size() - k);
      char* p = room(n);
      std::memcpy(p, s.data() + k, n);
      done(p + n);
    }
  }
  std::uint64_t bytes() const { return flushed_ + pos_; }
  void flush() {
    if (fd_ >= 0) {
      const char* p = buf_.get();
      std::size_t left = pos_;
      while (left > 0) {
        ssize_t w = ::write(fd_, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) die("can't write " + name_ + ": " + std::strerror(errno));
        p += w;
        left -= static_cast<std::size_t>(w);
      }
    }
    flushed_ += pos_;
    pos_ = 0;
  }
  void close() {
    flush();
    if (fd_ >= 0 && ::close(fd_) != 0) die("can't close " + name_ + ": " + std::strerror(errno));
    fd_ = -1;
  }

 private:
  int fd_;
  std::string name_;
  std::unique_ptr<char[]> buf_;
  std::size_t pos_ = 0;
  std::uint64_t flushed_ = 0;
};

char* put_uint(char* p, std::uint64_t v) {
  char tmp[24];
  char* t = tmp + sizeof tmp;
  do {
    *--t = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  std::size_t n = static_cast<std::size_t>(tmp + sizeof tmp - t);
  std::memcpy(p, t, n);
  return p + n;
}

char* put_str(char* p, const char* s) {
  std::size_t n = std::strlen(s);
  std::memcpy(p, s, n);
  return p + n;
}

// A number of millionths as a decimal with six places: -1234567 gives -1.234567.
char* put_fixed6(char* p, std::int64_t micro) {
  if (micro < 0) {
    *p++ = '-';
    micro = -micro;
  }
  std::uint64_t u = static_cast<std::uint64_t>(micro);
  p = put_uint(p, u / 1000000);
  *p++ = '.';
  std::uint64_t frac = u % 1000000;
  for (int k = 5; k >= 0; --k) {
    p[k] = static_cast<char>('0' + frac % 10);
    frac /= 10;
  }
  return p + 6;
}

std::int64_t signed_below(Rng& r, std::int64_t bound) {
  return static_cast<std::int64_t>(r.below(2 * static_cast<std::uint64_t>(bound) + 1)) - bound;
}

// The shape of one model.
struct Model {
  std::uint64_t nvert = 0, nnorm = 0, npoly = 0, ntex = 0;
  std::uint64_t width = 1;    // grid width of the mesh
  std::int64_t scale = 1000;  // coordinates within +-scale units
};

void vertex_line(Out& out, Rng& r, const Model& m) {
  char* p = out.room(128);
  const std::int64_t bound = m.scale * 1000000;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) *p++ = ' ';
    p = put_fixed6(p, signed_below(r, bound));
  }
  *p++ = '\n';
  out.done(p);
}

void normal_line(Out& out, Rng& r) {
  char* p = out.room(128);
  for (int k = 0; k < 3; ++k) {
    if (k > 0) *p++ = ' ';
    p = put_fixed6(p, signed_below(r, 1000000));
  }
  *p++ = '\n';
  out.done(p);
}

// Polygon `i` of the grid: a quad of neighbouring vertices, one in eight a triangle that repeats
// its last vertex, with normals near its own.
void polygon_line(Out& out, Rng& r, const Model& m, std::uint64_t i) {
  char* p = out.room(256);
  std::uint64_t roll = r.below(16);
  std::uint64_t flag = roll == 0 ? 1 + r.below(255) : roll == 1 ? 12 : roll == 2 ? 1 : 0;
  p = put_uint(p, flag);
  const std::uint64_t V = m.nvert, w = m.width;
  std::uint64_t v[4] = {i % V, (i + 1) % V, (i + w + 1) % V, (i + w) % V};
  if (r.below(8) == 0) v[3] = v[2];
  for (std::uint64_t x : v) {
    *p++ = ' ';
    p = put_uint(p, x);
  }
  const std::uint64_t n0 = (i / 2) % m.nnorm;
  for (std::uint64_t k = 0; k < 4; ++k) {
    *p++ = ' ';
    p = put_uint(p, (n0 + r.below(3)) % m.nnorm);
  }
  *p++ = '\n';
  out.done(p);
}

// A polygon list covering [first, first + span): one range when `max_piece` exceeds `span`, else
// a list of ranges and numbers of up to `max_piece` polygons each.
char* polygon_list(char* p, Rng& r, std::uint64_t first, std::uint64_t span,
                   std::uint64_t max_piece) {
  std::uint64_t at = first, end = first + span;
  bool lead = true;
  while (at < end) {
    std::uint64_t piece =
        max_piece > span ? span : std::min<std::uint64_t>(end - at, 1 + r.below(max_piece));
    if (!lead) {
      *p++ = ',';
      if (r.below(32) == 0) *p++ = ' ';  // white space after a separator is dropped on output
    }
    lead = false;
    p = put_uint(p, at);
    if (piece > 1) {
      *p++ = '-';
      p = put_uint(p, at + piece - 1);
    }
    at += piece;
  }
  return p;
}

std::uint64_t material_span(Rng& r) { return 1 + r.below(31); }

void material_record(Out& out, Rng& r, const Model& m, std::uint64_t first, std::uint64_t span) {
  char* p = out.room(1024);
  // Most records one range; some a list of pieces.
  p = polygon_list(p, r, first, span, r.below(4) == 0 ? 1 + span / 3 : span + 1);
  *p++ = ' ';
  p = put_uint(p, r.below(4));  // second number
  *p++ = ' ';
  *p++ = static_cast<char>('A' + r.below(26));  // single character
  *p++ = ' ';
  std::uint64_t roll = r.below(20);
  if (roll < 8) {
    p = put_str(p, "K");
    for (int k = 0; k < 3; ++k) {
      *p++ = ' ';
      p = put_uint(p, r.below(256));
    }
  } else {
    static const char* const types[] = {"T", "D", "H"};
    p = put_str(p, types[roll < 14 ? 0 : roll < 17 ? 1 : 2]);
    *p++ = ' ';
    p = put_uint(p, r.below(m.ntex));  // texture index
    if (roll < 14) p = put_str(p, " 0 0");
    for (int k = 0; k < 2; ++k) {
      *p++ = ' ';
      p = put_uint(p, 16u << r.below(5));
    }
  }
  *p++ = '\n';
  out.done(p);
}

// One index line of a group: up to ten pieces of up to six polygons from `first`; returns how
// many polygons it covered.
std::uint64_t index_line(std::string& s, Rng& r, std::uint64_t first, std::uint64_t left) {
  char buf[512];
  std::uint64_t pieces = 3 + r.below(8), covered = 0;
  char* p = buf;
  for (std::uint64_t k = 0; k < pieces && covered < left; ++k) {
    std::uint64_t piece = std::min<std::uint64_t>(left - covered, 1 + r.below(6));
    if (k > 0) *p++ = ',';
    p = put_uint(p, first + covered);
    if (piece > 1) {
      *p++ = '-';
      p = put_uint(p, first + covered + piece - 1);
    }
    covered += piece;
  }
  *p++ = '\n';
  s.append(buf, static_cast<std::size_t>(p - buf));
  return covered;
}

// Group sizes: a few hundred groups, of uneven weights, that cover all polygons.
std::vector<std::uint64_t> group_sizes(Rng& r, std::uint64_t npoly) {
  std::uint64_t ngrp = std::min<std::uint64_t>(npoly, 200 + r.below(201));
  std::vector<std::uint64_t> weight(ngrp);
  std::uint64_t sum = 0;
  for (auto& w : weight) sum += (w = 1 + r.below(4));
  std::vector<std::uint64_t> size(ngrp);
  std::uint64_t acc = 0, given = 0;
  for (std::uint64_t g = 0; g < ngrp; ++g) {
    acc += weight[g];
    std::uint64_t upto =
        static_cast<std::uint64_t>(static_cast<unsigned __int128>(npoly) * acc / sum);
    size[g] = upto - given;
    given = upto;
  }
  return size;
}

std::string group_name(Rng& r, std::uint64_t g) {
  static const char* const parts[] = {"hull",  "wing", "panel", "frame", "door",
                                      "wheel", "seat", "glass", "rail",  "trim"};
  std::string name = parts[r.below(10)];
  // Some names hold a blank and a number: zumcat takes the name as all before the last two.
  name += r.below(8) == 0 ? " " : "_";
  name += std::to_string(g);
  return name;
}

// Writes the model's four files, named `base` and their extensions, into `dir`.
void write_model(const std::string& dir, const std::string& base, const Model& m, Rng& r) {
  auto open_out = [&](const char* ext) {
    std::string path = dir + "/" + base + "." + ext;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) die("can't create " + path + ": " + std::strerror(errno));
    return std::make_unique<Out>(fd, path);
  };
  Rng ply_rng = fork(r), mat_rng = fork(r), grp_rng = fork(r);

  {
    auto zum = open_out("zum");
    std::string s = "@ZUM940102\n# synthetic model " + base + "\nPLY=" + base +
                    ".ply\nMAT=" + base + ".mat\nGRP=" + base +
                    ".grp\nNTEX=" + std::to_string(m.ntex) + "\n";
    for (std::uint64_t t = 0; t < m.ntex; ++t)
      s += "TEX[" + std::to_string(t) + "]=tex_" + base + "_" + std::to_string(t) + ".tga\n";
    zum->text(s);
  }
  {
    auto ply = open_out("ply");
    ply->text("@PLY940102\n# Number of Items\n" + std::to_string(m.nvert) + " " +
              std::to_string(m.nnorm) + " " + std::to_string(m.npoly) + "\n# Vertex\n");
    for (std::uint64_t i = 0; i < m.nvert; ++i) vertex_line(*ply, ply_rng, m);
    ply->text("# Normal\n");
    for (std::uint64_t i = 0; i < m.nnorm; ++i) normal_line(*ply, ply_rng);
    ply->text("# Polygon\n# flag, four vertex indices, four normal indices\n");
    for (std::uint64_t i = 0; i < m.npoly; ++i) polygon_line(*ply, ply_rng, m, i);
  }
  {
    // The spans come from their own stream, counted once for the count line.
    Rng span_rng = fork(mat_rng);
    Rng count_rng = span_rng;
    std::uint64_t nmat = 0;
    for (std::uint64_t at = 0; at < m.npoly; at += material_span(count_rng)) ++nmat;
    auto mat = open_out("mat");
    mat->text("@MAT940801\n# Number of Items\n" + std::to_string(nmat) + "\n# Materials\n");
    for (std::uint64_t at = 0; at < m.npoly;) {
      std::uint64_t span = std::min(material_span(span_rng), m.npoly - at);
      material_record(*mat, mat_rng, m, at, span);
      at += span;
    }
  }
  {
    std::vector<std::uint64_t> sizes = group_sizes(grp_rng, m.npoly);
    auto grp = open_out("grp");
    grp->text("@GRP940102\n# Number of Group\n" + std::to_string(sizes.size()) +
              "\n# Group list\n");
    std::uint64_t first = 0;
    std::string body;
    for (std::uint64_t g = 0; g < sizes.size(); ++g) {
      body.clear();
      std::uint64_t lines = 0;
      for (std::uint64_t done = 0; done < sizes[g]; ++lines)
        done += index_line(body, grp_rng, first + done, sizes[g] - done);
      grp->text(group_name(grp_rng, g) + " " + std::to_string(lines) + " " +
                std::to_string(sizes[g]) + "\n");
      grp->text(body);
      first += sizes[g];
    }
  }
}

Model shape(std::uint64_t nvert, std::uint64_t ntex, std::int64_t scale) {
  Model m;
  m.nvert = std::max<std::uint64_t>(nvert, 4);
  m.nnorm = std::max<std::uint64_t>(m.nvert / 2, 1);
  m.npoly = m.nvert;
  m.width = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::sqrt(double(m.nvert))));
  m.ntex = ntex;
  m.scale = scale;
  return m;
}

// Bytes per vertex of a model of `nvert` vertices, from samples of every kind of line.
double bytes_per_vertex(const Model& m, Rng r) {
  constexpr int samples = 4096;
  Out count;
  for (int k = 0; k < samples; ++k) vertex_line(count, r, m);
  for (int k = 0; k < samples / 2; ++k) normal_line(count, r);
  for (int k = 0; k < samples; ++k) polygon_line(count, r, m, r.below(m.npoly));
  double per = double(count.bytes()) / samples;
  Out mat;
  std::uint64_t covered = 0;
  for (int k = 0; k < samples / 4; ++k) {
    std::uint64_t span = material_span(r);
    material_record(mat, r, m, r.below(m.npoly), span);
    covered += span;
  }
  per += double(mat.bytes()) / double(covered);
  std::string grp;
  covered = 0;
  for (int k = 0; k < samples / 4; ++k) covered += index_line(grp, r, r.below(m.npoly), 1 << 20);
  per += double(grp.size()) / double(covered);
  return per;
}

std::uint64_t parse_size(const char* s) {
  char* end = nullptr;
  double v = std::strtod(s, &end);
  if (end == s || v < 0) die(std::string("bad size: ") + s);
  switch (*end) {
    case 'k':
    case 'K':
      v *= 1024;
      ++end;
      break;
    case 'm':
    case 'M':
      v *= 1024 * 1024;
      ++end;
      break;
    case 'g':
    case 'G':
      v *= 1024.0 * 1024 * 1024;
      ++end;
      break;
    default:
      break;
  }
  if (*end != '\0') die(std::string("bad size: ") + s);
  return static_cast<std::uint64_t>(v);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 1, models = 2, size = 1 << 20;
  std::string prefix = "m", dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) die("missing value after " + a);
      return argv[++i];
    };
    if (a == "--seed")
      seed = std::strtoull(value(), nullptr, 10);
    else if (a == "--models")
      models = std::strtoull(value(), nullptr, 10);
    else if (a == "--size")
      size = parse_size(value());
    else if (a == "--prefix")
      prefix = value();
    else if (a == "-h" || a == "--help") {
      std::puts("usage: zumgen [--seed N] [--models N] [--size BYTES[K|M|G]] [--prefix NAME] DIR");
      return 0;
    } else if (!a.empty() && a[0] != '-' && dir.empty())
      dir = a;
    else
      die("unknown argument: " + a);
  }
  if (dir.empty()) die("no output directory given");
  if (models == 0 || models > 1000) die("--models must be 1 to 1000");
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) die("can't create " + dir + ": " + error.message());

  Rng root{seed * 0x2545f4914f6cdd1dULL + 0x1234567ULL};
  // Each model takes a random share of the total: weights from 2 to 6.
  std::vector<std::uint64_t> weight(models);
  std::uint64_t wsum = 0;
  for (auto& w : weight) wsum += (w = 2 + root.below(5));

  std::uint64_t total = 0;
  for (std::uint64_t k = 0; k < models; ++k) {
    Rng r = fork(root);
    const double budget = double(size) * double(weight[k]) / double(wsum);
    const std::uint64_t ntex = 1 + r.below(12);
    const std::int64_t scale = std::int64_t(1) << r.below(11);  // 1 to 1024 units
    // Fixed point: the bytes per vertex depend on the number of digits of the indices.
    std::uint64_t nvert = std::max(4.0, budget / 100);
    for (int it = 0; it < 4; ++it) {
      double per = bytes_per_vertex(shape(nvert, ntex, scale), Rng{r.s});
      const double fixed = 2000.0 + 300 * 40 + ntex * 30;  // headers and group headers
      nvert = static_cast<std::uint64_t>(std::max(4.0, (budget - fixed) / per));
    }
    char num[16];
    std::snprintf(num, sizeof num, "%02llu", static_cast<unsigned long long>(k));
    const std::string base = prefix + num;
    Model m = shape(nvert, ntex, scale);
    write_model(dir, base, m, r);
    std::uint64_t bytes = 0;
    for (const char* ext : {"zum", "ply", "mat", "grp"}) {
      struct stat st;
      std::string path = dir + "/" + base + "." + ext;
      if (::stat(path.c_str(), &st) == 0) bytes += static_cast<std::uint64_t>(st.st_size);
    }
    total += bytes;
    std::printf("%s.zum: %llu vertices, %llu normals, %llu polygons, %llu textures, %llu bytes\n",
                base.c_str(), (unsigned long long)m.nvert, (unsigned long long)m.nnorm,
                (unsigned long long)m.npoly, (unsigned long long)m.ntex, (unsigned long long)bytes);
  }
  std::printf("total: %llu models, %llu bytes\n", (unsigned long long)models,
              (unsigned long long)total);
  return 0;
}
