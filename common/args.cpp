#include "common/args.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "common/line_reader.h"
#include "common/report.h"
#include "common/system.h"

namespace zum {

void out_of_memory() {
  report_out_of_memory();
  // Scratch files are unlinked as soon as they exist, so nothing is left behind.
  std::_Exit(1);
}

namespace {

// Exhausted memory is thrown as std::bad_alloc, as by the standard library: each tool's entry
// reports it and ends with its own status.
char* copy_word(std::string_view word) {
  char* copy = static_cast<char*>(std::malloc(word.size() + 1));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, word.data(), word.size());
  copy[word.size()] = '\0';
  return copy;
}

class WordList {
 public:
  WordList() = default;
  ~WordList() { free_args(static_cast<int>(count_), words_); }  // nothing once released
  WordList(const WordList&) = delete;
  WordList& operator=(const WordList&) = delete;

  void append(std::string_view word) {
    // The list's length is an int: more words than that cannot be held, like too many bytes.
    if (count_ == static_cast<std::size_t>(INT_MAX)) throw std::bad_alloc();
    if (count_ == capacity_) {
      // Room for twice as many words: growing by one would copy the whole array on every
      // append wherever realloc cannot extend it in place, quadratic for long argument files.
      std::size_t capacity = capacity_ == 0 ? 16 : capacity_ * 2;
      char** grown = static_cast<char**>(std::realloc(words_, sizeof(char*) * capacity));
      if (grown == nullptr) throw std::bad_alloc();
      words_ = grown;
      capacity_ = capacity;
    }
    char* copy = copy_word(word);
    words_[count_++] = copy;
  }
  int count() const { return static_cast<int>(count_); }
  char** release() {
    char** words = words_;
    words_ = nullptr;
    count_ = capacity_ = 0;
    return words;
  }

 private:
  char** words_ = nullptr;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
};

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Appends the words of one argument file; a word that begins with "#" ends its line. False when
// the file could not be opened or read to its end.
bool append_file_words(const char* name, WordList& list) {
  int error = 0;
  const int fd = open_for_reading(name, error);
  if (fd < 0) {
    report_cant_open(name);
    return false;
  }
  LineReader reader(fd);
  std::string_view line;
  LineReader::Status status;
  while ((status = reader.next(line)) == LineReader::Status::line) {
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && is_separator(line[i])) ++i;
      std::size_t start = i;
      while (i < line.size() && !is_separator(line[i])) ++i;
      if (start == i) break;
      if (line[start] == '#') break;
      list.append(line.substr(start, i - start));
    }
  }
  if (status != LineReader::Status::error) return true;
  report_cant_read(name, reader.error());
  return false;
}

}  // namespace

bool is_arg_file_name(const char* word) {
  if (word[0] == '-') return false;
  std::string_view w(word);
  std::size_t at = w.find(".arg");
  if (at == std::string_view::npos) at = w.find(".ARG");
  return at != std::string_view::npos && at + 4 == w.size();
}

char** expand_args(int* argc, char** argv, bool* incomplete) {
  WordList list;
  bool whole = true;
  for (int i = 0; i < *argc; ++i) {
    if (!is_arg_file_name(argv[i]))
      list.append(argv[i]);
    else if (!append_file_words(argv[i], list))
      whole = false;
  }
  if (incomplete != nullptr) *incomplete = !whole;
  *argc = list.count();
  return list.release();
}

void free_args(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) std::free(argv[i]);
  std::free(argv);
}

// `incomplete` is set in the body: its default initializer runs after argv's.
Args::Args(int ac, char** av) : argc(ac), argv(nullptr) {
  argv = expand_args(&argc, av, &incomplete);
}

Args::~Args() { free_args(argc, argv); }

}  // namespace zum
