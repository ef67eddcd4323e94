// Polygon lines: the nine fields read are the ones the C library's conversions find (a first
// word of hexadecimal digits with a letter, ended by white space, in hexadecimal, and with -x
// such a word of digits alone too; everything else in decimal), missing ones are 0, a field past
// the 64-bit range is held and told, and the line written holds the flag in hexadecimal and the
// indices shifted exactly, whatever the offsets; the fast paths write what the general rewrite
// writes and find the same flag forms, line by line and in blocks, with either reading.
#include <cctype>
#include <cerrno>
#include <cinttypes>

#include "fuzz/fuzz_support.h"
#include "merge/polygon_line.h"

namespace {

// The form of a first word of hexadecimal digits followed by white space: with a letter, or
// digits alone from 10 up.
zum::FlagForm flag_form(const char* p) {
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* const first = p;
  bool letter = false;
  for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p)
    letter = letter || std::isalpha(static_cast<unsigned char>(*p));
  if (p == first || !std::isspace(static_cast<unsigned char>(*p))) return zum::FlagForm::other;
  if (letter) return zum::FlagForm::letters;
  return std::strtoull(first, nullptr, 10) >= 10 ? zum::FlagForm::digits : zum::FlagForm::other;
}

// Whether the first word is hexadecimal digits, with a letter unless `digits_too`, followed by
// white space.
bool hex_flag_word(const char* p, bool digits_too) {
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* const first = p;
  bool letter = false;
  for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p)
    letter = letter || std::isalpha(static_cast<unsigned char>(*p));
  return p != first && (letter || digits_too) && std::isspace(static_cast<unsigned char>(*p));
}

// The fields as strtoull and strtoll find them; returns how many they converted, and whether
// one was out of range.
int reference_fields(std::string_view line, zum::DigitFlags digits, long long field[9],
                     bool& out_of_range) {
  const std::string text(line);  // ends at the first NUL, as the line's numbers do
  const char* p = text.c_str();
  int got = 0;
  out_of_range = false;
  if (hex_flag_word(p, digits == zum::DigitFlags::hexadecimal)) {
    char* end = nullptr;
    errno = 0;
    field[got++] = static_cast<long long>(std::strtoull(p, &end, 16));
    out_of_range = errno == ERANGE;
    p = end;
  }
  for (; got < 9; ++got) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    if (end == p) break;
    out_of_range = out_of_range || errno == ERANGE;
    field[got] = v;
    p = end;
  }
  return got;
}

std::string census_text(const zum::FlagCensus& c) {
  return std::string(c.letters ? "letters " : "") + std::to_string(c.digits) + " " +
         (c.digits != 0 ? std::to_string(c.first_line) : "-");
}

void check_reading(std::string_view line, zum::count_t vert_total, zum::count_t norm_total,
                   zum::DigitFlags digits) {
  zumfuzz::Capture out, general;
  bool held = false, general_held = false;
  zum::FlagForm form, general_form;
  const bool whole =
      zum::write_polygon_line(line, vert_total, norm_total, digits, out.writer(), held, form);
  if (zum::write_general_polygon_line(line, vert_total, norm_total, digits, general.writer(),
                                      general_held, general_form) != whole ||
      general.text() != out.text() || general_held != held || general_form != form)
    zumfuzz::fail("a fast path differs from the general rewrite", line);
  for (const zum::Kernels* table : zum::available_kernels()) {
    zumfuzz::Capture by_table;
    bool table_held = false;
    zum::FlagForm table_form;
    if (zum::write_polygon_line(line, vert_total, norm_total, digits, by_table.writer(), table_held,
                                table_form, *table) != whole ||
        by_table.text() != out.text() || table_held != held || table_form != form)
      zumfuzz::fail("a kernel's fast path differs from the general rewrite", line);
  }
  if (form != flag_form(std::string(line).c_str()))
    zumfuzz::fail("flag form differs from the word's", line);

  long long field[9] = {};
  bool out_of_range = false;
  const int got = reference_fields(line, digits, field, out_of_range);
  if (whole != (got == 9)) zumfuzz::fail("nine-integer verdict differs from strtoll", line);
  if (held != out_of_range) zumfuzz::fail("held verdict differs from ERANGE", line);
  char flag[24];
  std::snprintf(flag, sizeof flag, "%" PRIx64, static_cast<std::uint64_t>(field[0]));
  std::string expected = flag;
  for (int k = 1; k < 9; ++k)
    expected += " " + zumfuzz::decimal(static_cast<__int128>(field[k]) +
                                       (k <= 4 ? vert_total : norm_total));
  expected += "\n";
  if (out.text() != expected) zumfuzz::fail("polygon line written wrong", line);

  // The bytes as a block of lines, rewritten in one call with every kernel, against each line by
  // the general rewrite.
  std::string block(line);
  block += '\n';
  zumfuzz::Capture each;
  std::string told_each;
  zum::FlagCensus census_each;
  long long index = 0;
  for (std::string_view rest = block; !rest.empty(); ++index) {
    const std::size_t nl = rest.find('\n');
    bool line_held = false;
    zum::FlagForm line_form;
    const bool nine = zum::write_general_polygon_line(rest.substr(0, nl), vert_total, norm_total,
                                                      digits, each.writer(), line_held, line_form);
    census_each.take(line_form, 1 + index);
    if (!nine || line_held)
      told_each +=
          std::to_string(index) + (nine ? "" : " short") + (line_held ? " held" : "") + "\n";
    rest.remove_prefix(nl + 1);
  }
  for (const zum::Kernels* table : zum::available_kernels()) {
    zumfuzz::Capture blocks;
    std::string told;
    zum::FlagCensus census;
    zum::write_polygon_lines(
        block, vert_total, norm_total, digits, blocks.writer(), census, 1,
        [&](long long i, bool nine, bool line_held) {
          told += std::to_string(i) + (nine ? "" : " short") + (line_held ? " held" : "") + "\n";
        },
        *table);
    if (blocks.text() != each.text() || told != told_each)
      zumfuzz::fail("a block differs from its lines rewritten one by one", line);
    if (census_text(census) != census_text(census_each))
      zumfuzz::fail("a block's flags counted differ from its lines' one by one", line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zumfuzz::Bytes bytes(data, size);
  const auto vert_total = static_cast<zum::count_t>(bytes.take_u64());
  const auto norm_total = static_cast<zum::count_t>(bytes.take_u64());
  const std::string_view line = bytes.rest();
  check_reading(line, vert_total, norm_total, zum::DigitFlags::decimal);
  check_reading(line, vert_total, norm_total, zum::DigitFlags::hexadecimal);
  return 0;
}
