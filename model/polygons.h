#pragma once
// The polygon file: a counts line, then vertex lines, normal lines and polygon lines.
#include <concepts>
#include <cstddef>
#include <string_view>

#include "model/lines.h"
#include "model/numbers.h"

namespace zum {

// Reads the counts line: up to three integers, the numbers of vertices, normals and polygons.
// Those the line doesn't give keep their values. Returns how many it gave; sets `held` when
// one was past the 64-bit range.
int read_polygon_counts(std::string_view line, count_t& nvert, count_t& nnorm, count_t& npoly,
                        bool& held);

// How a flag of digits alone (ended by white space) is read: in decimal, as in a model that no
// merge wrote, or in hexadecimal, the form in which a merge writes every flag.
enum class DigitFlags : unsigned char { decimal, hexadecimal };

// The first field of a polygon line, as far as the base it is read in goes.
enum class FlagForm : unsigned char {
  other,    // read the same in either base: a digit, a signed number, no number at all
  letters,  // hexadecimal digits with a letter a-f, ended by white space: a merge wrote it
  digits,   // digits alone from 10 up, ended by white space: a decimal flag, or one that a
            // merge wrote in hexadecimal (sixteen as "10")
};

// The flag at `pos` (after white space) when it is a word of hexadecimal digits holding at
// least one letter a-f (either case), ended by white space, as the merge writes flags from 10
// up: a 64-bit pattern, so that "ffffffffffffffff" is -1; past 16 digits it is held at all ones
// and `held` is set. False, with `pos` unchanged, for any other first field.
bool read_hex_flag(std::string_view line, std::size_t& pos, count_t& value, bool& held);

// Reads the flag at `pos` (after white space): a word with a letter as read_hex_flag reads it,
// a word of digits alone the same way with DigitFlags::hexadecimal, anything else in decimal
// as read_int reads it. `form` gets the field's form, whether it is read or not.
bool read_flag(std::string_view line, std::size_t& pos, count_t& value, bool& held,
               DigitFlags digits, FlagForm& form);

// The form of the first field of `line`.
FlagForm flag_form(std::string_view line);

// Reads the fields of a polygon line (flag, four vertex indices, four normal indices) from
// `pos`, as far as they go. The indices are decimal; the flag is read by read_flag. Returns how
// many fields were read; `pos` ends after the last one. Sets `held` when a field was past the
// 64-bit range.
int read_polygon_fields(std::string_view line, std::size_t& pos, count_t (&field)[9], bool& held,
                        DigitFlags digits, FlagForm& form);

// The flags of a polygon file that tell whether a merge wrote it: a flag with a letter says it
// did, and then a flag of digits alone from 10 up may be hexadecimal as well as decimal.
struct FlagCensus {
  bool letters = false;      // a flag with a letter
  long long digits = 0;      // flags of digits alone from 10 up
  long long first_line = 0;  // the line of the first of them, once there is one

  void take(FlagForm form, long long line) {
    if (form == FlagForm::letters) {
      letters = true;
    } else if (form == FlagForm::digits && digits++ == 0) {
      first_line = line;
    }
  }
  // Both kinds met: the file's flags of digits alone can't be told decimal or hexadecimal.
  bool ambiguous() const { return letters && digits != 0; }
};

// The declared counts, as the counts line gives them; those it doesn't give are 0.
struct PolygonCounts {
  count_t nvert = 0, nnorm = 0, npoly = 0;
  int given = 0;      // how many the counts line gave
  bool held = false;  // one was past the 64-bit range and is held at its limit
};

// What read_polygon_file found.
struct PolygonFileLines {
  bool counts_read = false;  // the file had a counts line
  PolygonCounts counts;
  count_t vertices = 0, normals = 0, polygons = 0;  // never more than declared
  count_t past_end = 0;  // lines after the last declared polygon, as far as they were read
};

// How read_polygon_file hands out vertex and normal lines: in blocks where it can, or always
// one by one (the general path, which the blocks are checked against).
enum class LineBlocks { taken, not_taken };

// The kinds of data line that follow the counts line, in their order in the file.
enum class PolygonSection { vertices, normals, polygons };

// What a reading of a polygon file's lines hands out, one by one or, with LineBlocks::taken, in
// blocks of `count` whole lines that the line rule passes unchanged (most of a model's bytes),
// newlines included, with ply_in telling the number of the block's last line:
//   visit.vertex(line, ply_in), visit.normal(line, ply_in), visit.polygon(line, ply_in)
//   visit.vertices(block, count, ply_in), visit.normals(block, count, ply_in)
// and runs of polygon lines as blocks too, to a visitor that takes them:
//   visit.polygons(block, count, ply_in)
template <typename V>
concept PolygonLineVisitor = requires(V& visit, std::string_view line, long long count,
                                      const ModelReader& ply_in) {
  visit.vertex(line, ply_in);
  visit.normal(line, ply_in);
  visit.polygon(line, ply_in);
  visit.vertices(line, count, ply_in);
  visit.normals(line, count, ply_in);
};
// A visitor of the whole file: the lines, and the counts line and the lines past the end too.
template <typename V>
concept PolygonVisitor = PolygonLineVisitor<V> &&
    requires(V& visit, std::string_view line, const PolygonCounts& counts,
             const ModelReader& ply_in) {
  visit.count_line(line, counts, ply_in);
  { visit.past_end(line, ply_in) } -> std::same_as<Next>;
};
// A visitor that also takes runs of polygon lines as blocks.
template <typename V>
concept PolygonBlockVisitor = PolygonLineVisitor<V> &&
    requires(V& visit, std::string_view block, long long count, const ModelReader& ply_in) {
  visit.polygons(block, count, ply_in);
};

// A visitor that also takes plain polygon lines straight from the reader's buffer:
// visit.polygons_in_place(waiting, count, ply_in) takes whole lines from the start of `waiting`,
// each of them at least shortest_plain_polygon_line bytes long, beginning with a digit and made
// of digits and blanks alone up to its newline, and returns how many bytes they take, `count`
// getting how many lines; ply_in.line_number() is the number of the line before them.
template <typename V>
concept PolygonInPlaceVisitor = PolygonBlockVisitor<V> &&
    requires(V& visit, std::string_view waiting, long long& count, const ModelReader& ply_in) {
  { visit.polygons_in_place(waiting, count, ply_in) } -> std::same_as<std::size_t>;
};
// Nine numbers of one digit, the eight blanks between them and the newline.
constexpr std::size_t shortest_plain_polygon_line = 18;

// Reads the counts line, the file's first data line, into `line` and `counts`. False when the
// file has no data line.
bool read_polygon_head(ModelReader& ply_in, std::string_view& line, PolygonCounts& counts);

// Reads the next `declared` data lines as lines of `section`, handing each to `visit`; a block
// never runs past them. Returns how many it read: fewer when the file ended or failed first.
template <PolygonLineVisitor Visitor>
count_t read_polygon_section(ModelReader& ply_in, PolygonSection section, count_t declared,
                             Visitor& visit, LineBlocks blocks = LineBlocks::taken) {
  const bool in_blocks = blocks == LineBlocks::taken &&
                         (section != PolygonSection::polygons || PolygonBlockVisitor<Visitor>);
  count_t taken = 0;
  std::string_view line;
  while (taken < declared) {
    // The lines waiting whole in the reader's buffer, as one block. A block ends before a line
    // that the rule would change or skip, which next() then takes, and at the end of the
    // buffer, whose last line next() completes.
    if (in_blocks) {
      if constexpr (PolygonInPlaceVisitor<Visitor>) {
        // Lines taken in place are never fewer bytes than the shortest plain line: taken from
        // all the bytes waiting, they cannot run past the section's lines left.
        const std::string_view waiting = ply_in.waiting();
        if (section == PolygonSection::polygons &&
            declared - taken > static_cast<count_t>(waiting.size() / shortest_plain_polygon_line)) {
          long long count = 0;
          const std::size_t size = visit.polygons_in_place(waiting, count, ply_in);
          if (count > 0) {
            ply_in.pass_lines(size, count);
            taken += count;
            continue;
          }
        }
      }
      long long count = 0;
      const std::string_view block = ply_in.next_run(declared - taken, count);
      if (count > 0) {
        taken += count;
        if (section == PolygonSection::vertices) {
          visit.vertices(block, count, ply_in);
        } else if (section == PolygonSection::normals) {
          visit.normals(block, count, ply_in);
        } else if constexpr (PolygonBlockVisitor<Visitor>) {
          visit.polygons(block, count, ply_in);
        }
        continue;
      }
    }
    if (!ply_in.next(line)) break;
    ++taken;
    if (section == PolygonSection::vertices)
      visit.vertex(line, ply_in);
    else if (section == PolygonSection::normals)
      visit.normal(line, ply_in);
    else
      visit.polygon(line, ply_in);
  }
  return taken;
}

// Reads a polygon file. Its data lines are what their place makes them: the first is the
// counts line, the next nvert are vertices, the next nnorm normals, the next npoly polygon
// lines, and the rest lie past the end. Each goes to `visit` with `ply_in`, which tells the
// file's name and the line's number:
//   visit.count_line(line, counts, ply_in)
//   the vertex, normal and polygon lines as read_polygon_section hands them out
//   visit.past_end(line, ply_in), which returns Next::stop to leave the rest unread
template <PolygonVisitor Visitor>
PolygonFileLines read_polygon_file(ModelReader& ply_in, Visitor& visit,
                                   LineBlocks blocks = LineBlocks::taken) {
  PolygonFileLines r;
  std::string_view line;
  if (!read_polygon_head(ply_in, line, r.counts)) return r;
  r.counts_read = true;
  const PolygonCounts& c = r.counts;
  visit.count_line(line, c, ply_in);
  r.vertices = read_polygon_section(ply_in, PolygonSection::vertices, c.nvert, visit, blocks);
  if (r.vertices < c.nvert) return r;
  r.normals = read_polygon_section(ply_in, PolygonSection::normals, c.nnorm, visit, blocks);
  if (r.normals < c.nnorm) return r;
  r.polygons = read_polygon_section(ply_in, PolygonSection::polygons, c.npoly, visit, blocks);
  if (r.polygons < c.npoly) return r;
  while (ply_in.next(line)) {
    ++r.past_end;
    if (visit.past_end(line, ply_in) == Next::stop) break;
  }
  return r;
}

}  // namespace zum
