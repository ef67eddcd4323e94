#include "check/polylist.h"

#include <string>

#include "model/polylist.h"

namespace zum {

namespace {

std::string range_text(std::string_view from, std::string_view to) {
  std::string text(from);
  text += '-';
  text += to;
  return text;
}

class ListChecker {
 public:
  ListChecker(const ModelLists& lists, const ModelReader& in, Problems& problems)
      : lists_(lists), in_(in), problems_(problems) {}

  void number(std::string_view digits) {
    // Digits alone: values past the 64-bit range hold at its limit.
    const count_t v = leading_int(digits, 0);
    ++scan_.numbers;
    if (lists_.polygons_known && v >= lists_.npoly) {
      problems_.add(in_, "polygon " + std::string(digits) + " outside the polygon list (" +
                             counted(lists_.npoly, "polygon", "polygons") + ")");
    }
    if (joiner_ != '-') {
      scan_.named = add_counts(scan_.named, 1);
      range_end_ = false;
    } else if (range_end_) {
      // a-b-c: the merge shifts every number, but which polygons it names is anyone's guess.
      problems_.add(in_, "range " + range_text(range_start_, last_) + " followed by \"-\"");
      range_end_ = false;
    } else if (v < last_value_) {
      problems_.add(in_, "range " + range_text(last_, digits) + " ends below its start");
      scan_.named = add_counts(scan_.named, -1);  // names nothing: take its start back
      range_end_ = true;
      range_start_ = last_;
    } else {
      // The start was counted when it was read.
      scan_.named = add_counts(scan_.named, v - last_value_);
      range_end_ = true;
      range_start_ = last_;
    }
    last_ = digits;
    last_value_ = v;
    joiner_ = 0;
  }

  void separator(std::string_view text) { joiner_ = text.back(); }

  PolygonListScan finish(std::size_t end) {
    if (joiner_ != 0) problems_.add(in_, std::string("polygon list ends in \"") + joiner_ + "\"");
    scan_.end = end;
    return scan_;
  }

 private:
  const ModelLists& lists_;
  const ModelReader& in_;
  Problems& problems_;
  PolygonListScan scan_;
  char joiner_ = 0;  // the separator after the last number, until the next number
  std::string_view last_;
  count_t last_value_ = 0;
  bool range_end_ = false;  // the last number ended a range
  std::string_view range_start_;
};

}  // namespace

PolygonListScan check_polygon_list(std::string_view line, const ModelLists& lists,
                                   const ModelReader& in, Problems& problems) {
  ListChecker checker(lists, in, problems);
  const std::size_t end = scan_polygon_list(line, checker);
  return checker.finish(end);
}

}  // namespace zum
