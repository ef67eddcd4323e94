#include "model/polygons.h"

#include <cstdint>

namespace zum {

int read_polygon_counts(std::string_view line, count_t& nvert, count_t& nnorm, count_t& npoly,
                        bool& held) {
  std::size_t pos = 0;
  if (!read_int(line, pos, nvert, held)) return 0;
  if (!read_int(line, pos, nnorm, held)) return 1;
  return read_int(line, pos, npoly, held) ? 3 : 2;
}

bool read_polygon_head(ModelReader& ply_in, std::string_view& line, PolygonCounts& counts) {
  if (!ply_in.next(line)) return false;
  counts.given = read_polygon_counts(line, counts.nvert, counts.nnorm, counts.npoly, counts.held);
  return true;
}

namespace {

// A word of hexadecimal digits at `pos`, after white space.
struct HexWord {
  std::size_t begin = 0, end = 0;  // its digits
  std::uint64_t value = 0;         // as a 64-bit pattern, up to its 16th significant digit
  bool letter = false;             // it holds a letter a-f
  bool past = false;               // it has a 17th significant digit
  // Digits ended by white space: a flag, as the merge writes one.
  bool is_flag(std::string_view line) const {
    return end > begin && end < line.size() && is_space(line[end]);
  }
};

HexWord scan_hex_word(std::string_view line, std::size_t pos) {
  HexWord w;
  std::size_t i = pos;
  while (i < line.size() && is_space(line[i])) ++i;
  w.begin = i;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    const char lower = static_cast<char>(c | 0x20);
    unsigned digit;
    if (is_digit(c)) {
      digit = static_cast<unsigned>(c - '0');
    } else if (lower >= 'a' && lower <= 'f') {
      digit = static_cast<unsigned>(lower - 'a' + 10);
      w.letter = true;
    } else {
      break;
    }
    if (w.value >> 60 != 0)
      w.past = true;  // a 17th significant digit
    else
      w.value = w.value << 4 | digit;
  }
  w.end = i;
  return w;
}

void take_hex(const HexWord& w, std::size_t& pos, count_t& value, bool& held) {
  value = static_cast<count_t>(w.past ? ~std::uint64_t{0} : w.value);
  if (w.past) held = true;
  pos = w.end;
}

}  // namespace

// A flag of digits alone stays decimal here: "10" read back as sixteen would change every
// decimal flag from 10 up.
bool read_hex_flag(std::string_view line, std::size_t& pos, count_t& value, bool& held) {
  const HexWord w = scan_hex_word(line, pos);
  if (!w.letter || !w.is_flag(line)) return false;
  take_hex(w, pos, value, held);
  return true;
}

namespace {

FlagForm form_of(const HexWord& w, std::string_view line) {
  if (!w.is_flag(line)) return FlagForm::other;
  if (w.letter) return FlagForm::letters;
  // Digits alone read in hexadecimal change from 10 up: from 0x10 in that reading.
  return w.value >= 16 || w.past ? FlagForm::digits : FlagForm::other;
}

}  // namespace

FlagForm flag_form(std::string_view line) { return form_of(scan_hex_word(line, 0), line); }

bool read_flag(std::string_view line, std::size_t& pos, count_t& value, bool& held,
               DigitFlags digits, FlagForm& form) {
  const HexWord w = scan_hex_word(line, pos);
  form = form_of(w, line);
  if (w.is_flag(line)) {
    if (w.letter || digits == DigitFlags::hexadecimal) {
      take_hex(w, pos, value, held);
      return true;
    }
  }
  return read_int(line, pos, value, held);
}

int read_polygon_fields(std::string_view line, std::size_t& pos, count_t (&field)[9], bool& held,
                        DigitFlags digits, FlagForm& form) {
  if (!read_flag(line, pos, field[0], held, digits, form)) return 0;
  int got = 1;
  while (got < 9 && read_int(line, pos, field[got], held)) ++got;
  return got;
}

}  // namespace zum
