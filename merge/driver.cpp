#include "merge/driver.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "common/args.h"
#include "common/report.h"
#include "common/system.h"
#include "merge/description.h"
#include "merge/groups.h"
#include "merge/materials.h"
#include "merge/polygons.h"
#include "merge/records.h"
#include "merge/run.h"
#include "model/description.h"
#include "model/names.h"

namespace zum {

namespace {

constexpr const char* zum_ext = "zum";
constexpr const char* ply_ext = "ply";
constexpr const char* mat_ext = "mat";
constexpr const char* grp_ext = "grp";

// The notices of verbose mode, all written through here; without it, none.
class Notices {
 public:
  explicit Notices(bool verbose) : verbose_(verbose) {}

  // Before an input is opened, on the error stream.
  void concating(std::string_view name, std::string_view out_base) const {
    say(stderr, {"concating ", name, " to ", out_base, ".", zum_ext, ", ", ply_ext, ", ", mat_ext,
                 ", ", grp_ext});
  }
  // Once an input has its own group, on standard output.
  void new_group(std::string_view in_base) const {
    say(stdout, {"new group '", in_base, "' created."});
  }

 private:
  void say(std::FILE* stream, std::initializer_list<std::string_view> parts) const {
    if (verbose_) report_to(stream, parts);
  }

  bool verbose_;
};

}  // namespace

void report_held(Run& run, const ModelReader& in) {
  report_held(in.name(), in.line_number());
  run.warned = true;
}

namespace {

void add_to_totals(Run& run, const Input& in) {
  run.vert_total = add_counts(run.vert_total, in.nvert);
  run.norm_total = add_counts(run.norm_total, in.nnorm);
  run.poly_total = add_counts(run.poly_total, in.npoly);
  run.mat_total = add_counts(run.mat_total, in.nmat);
  run.grp_total = add_counts(run.grp_total, in.ngrp);
  run.tex_total = add_counts(run.tex_total, in.ntex);
}

// Plans one input: false when the run must stop (told).
bool plan_input(const char* name, Run& run, const Notices& notices) {
  notices.concating(name, run.out_base);
  const std::string in_base = basename(name);
  ModelReader zum_in;
  if (int error = 0; !in_open(zum_in, in_base, zum_ext, error)) {
    report_open_failure(fullname(in_base, zum_ext), error);
    run.warned = true;
    return true;  // contributes nothing at all
  }
  run.read(zum_in);
  PlannedInput& in = run.inputs.emplace_back();
  in.base = in_base;
  in.at = {run.vert_total, run.norm_total, run.poly_total, run.tex_total};
  if (!plan_description(zum_in, run, in)) return false;
  if (zum_in.failed()) {
    report_cant_read(zum_in.name(), zum_in.error());
    run.read_failed = true;
  }
  if (!in.counts.grp_counted) {
    // The own group alone joins the group total: the description's last line read stands for
    // it, told once even when that line is an NTEX= line told already.
    if (sum_held(run.grp_total, 1) && zum_in.line_number() != in.counts.ntex_held_line)
      report_held(run, zum_in);
  }
  notices.new_group(in_base);
  count_own_group(in.counts);
  add_to_totals(run, in.counts);
  // The copies of files that can't be read twice must hold all their bytes: a short one would
  // make a short merge.
  if (run.records_tmp.is_open() && run.records_tmp.out().failed()) {
    report_write_failure(run.records_tmp.out());
    return false;
  }
  return true;
}

bool write_description_file(Run& run, OutputPass&, Writer& zum_out) {
  zum_out.line("@ZUM940102");
  const std::pair<Keyword, const char*> files[] = {
      {Keyword::ply, ply_ext}, {Keyword::mat, mat_ext}, {Keyword::grp, grp_ext}};
  for (const auto& [keyword, ext] : files) {
    zum_out.write(keyword_tag(keyword));
    zum_out.line(fullname(run.out_base, ext));
  }
  zum_out.write(keyword_tag(Keyword::ntex));
  write_int(zum_out, run.tex_total);
  zum_out.put('\n');
  std::unique_ptr<LineReader> textures = run.tex_tmp.lines();
  if (!textures) return false;
  std::string_view name;
  for (count_t cnt = 0; cnt < run.tex_lines; ++cnt) {
    LineReader::Status status = textures->next(name);
    if (status == LineReader::Status::error) {
      report_cant_read(run.tex_tmp.filename(), textures->error());
      return false;
    }
    if (status == LineReader::Status::end) break;
    zum_out.write(keyword_tag(Keyword::tex));
    write_int(zum_out, cnt);
    zum_out.write("]=");
    zum_out.line(name);
  }
  return true;
}

// Closes an output after its writer ran; a failed write, the close included, is reported.
bool finish(bool wrote, Writer& out, HeldMessages* held = nullptr) {
  bool closed = out.close();
  if (!closed) report_write_failure(out, held);
  return wrote && closed;
}

// One of the four outputs: written to a new file, which replaces the old one only when the run
// succeeds.
struct Output {
  const char* ext;
  bool (*write)(Run&, OutputPass&, Writer&);
  Writer writer;
  StagedFile staged;
};

// Writes an output whole on the calling thread; false when it failed (told).
bool write_output(Run& run, OutputPass& pass, Output& out) {
  return finish(out.write(run, pass, out.writer), out.writer, pass.held);
}

// An output written on a thread of its own while the main thread writes another, with a pass of
// its own (OutputPass): the group file, whose records need nothing of the material file's, so
// that on more than one processor the two files are rewritten at once.
class WrittenBeside {
 public:
  WrittenBeside() = default;
  WrittenBeside(const WrittenBeside&) = delete;
  WrittenBeside& operator=(const WrittenBeside&) = delete;
  // A way out that did not wait for the thread stops it early and waits for it; what it held
  // goes untold, as the output would never have been written in turn.
  ~WrittenBeside() {
    if (!thread_.joinable()) return;
    stop_.store(true, std::memory_order_relaxed);
    thread_.join();
  }

  // Starts writing `out`, whose writer has no spooler; false, with nothing done, when no thread
  // could be started.
  bool start(Run& run, Output& out) {
    pass_.held = &held_;
    pass_.stop = &stop_;
    try {
      // The stop signals must reach the main thread, which removes the new outputs' names.
      const StopSignalsHeld signals;
      thread_ = std::thread([this, &run, &out] {
        try {
          written_ = write_output(run, pass_, out);
        } catch (const std::bad_alloc&) {
          out_of_memory();
        }
      });
      return true;
    } catch (const std::system_error&) {
      return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  // Waits for the output, tells what it held and adds its failed reads to the run's; false
  // when it was not written whole.
  bool join(Run& run) {
    thread_.join();
    held_.tell();
    run.read_failed = run.read_failed || pass_.read_failed;
    return written_;
  }

 private:
  std::thread thread_;
  HeldMessages held_;
  std::atomic<bool> stop_{false};
  OutputPass pass_;
  bool written_ = false;
};

// Tells of an output that would replace a file the run read: the merge is right (every input
// was read before), but the user may not have meant it.
void tell_replaced_input(Run& run, const Output& out) {
  const FileId id = file_id(out.staged.target());
  for (const Run::ReadFile& file : run.read_files) {
    if (file.id == id) {
      report({"output ", out.staged.target(), " is the same file as the input ", file.name});
      run.warned = true;
      return;
    }
  }
}

// Standard output's notices are part of the run: they must have been written before the
// outputs are put in place.
bool standard_output_written() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  report_cant_write("standard output", errno);
  std::clearerr(stdout);  // told once, here
  return false;
}

}  // namespace

// Descriptors the run holds besides the model files it keeps open: the standard three, the
// description file and the model file being planned, the two scratch files, and the four outputs
// with a second descriptor each for their writers; and a few to spare.
constexpr long long descriptors_held = 16;

int doit(const Options& options, int argc, char** argv) {
  // Writes full buffers while the next are made; declared first, so that every writer below is
  // done with it before its thread is joined, on every way out.
  Spooler spooler;
  Spooler* const spooling = spooler.start() ? &spooler : nullptr;
  Run run;
  run.spooler = spooling;
  if (int error = run.tex_tmp.open(spooling); error != 0) {
    report_cant_create_scratch(error);
    return 1;
  }
  run.out_base = basename(options.output);
  run.digit_flags = options.hex_flags ? DigitFlags::hexadecimal : DigitFlags::decimal;
  if (options.reading == Reading::direct)
    run.files_to_keep = open_files_allowed() - descriptors_held;

  // The plan: every description file, and the count lines of the files they name.
  const Notices notices(options.verbose);
  run.inputs.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i)
    if (!plan_input(argv[i], run, notices)) return 1;
  if (run.records_tmp.is_open() && !run.records_tmp.out().flush()) {
    report_write_failure(run.records_tmp.out());
    return 1;
  }

  // Each output is written whole to its new file, its records read from where the plan left
  // them; any way out before the commit below removes them all and leaves the files that were
  // there.
  Output outputs[] = {{zum_ext, write_description_file, {}, {}},
                      {ply_ext, write_polygon_file, {}, {}},
                      {mat_ext, write_material_file, {}, {}},
                      {grp_ext, write_group_file, {}, {}}};
  Output& groups = outputs[3];
  const bool side_by_side = options.writing == Writing::side_by_side ||
                            (options.writing == Writing::choose && processors_available() > 1);
  for (Output& out : outputs) {
    // The spooler's writers all belong to the main thread.
    out.writer.spool(side_by_side && &out == &groups ? nullptr : spooling);
    if (int error = 0; !out_open(out.writer, out.staged, run.out_base, out.ext, error)) {
      report_open_failure(fullname(run.out_base, out.ext), error);
      return 1;
    }
    tell_replaced_input(run, out);
  }
  // The outputs in turn, but for the group file, which is written beside the material file
  // where it can be: its messages come after the material file's all the same, and none when
  // that fails.
  OutputPass pass{spooling};
  Output& materials = outputs[2];
  for (Output* out : {&outputs[0], &outputs[1]})
    if (!write_output(run, pass, *out)) return 1;
  // A group file written in place (a pipe, a device) is written in turn: a reader that does not
  // read must not keep a run whose material file failed from ending.
  WrittenBeside beside;
  const bool groups_beside = side_by_side && !groups.staged.in_place() && beside.start(run, groups);
  if (groups_beside) {
    // The material file's reads and writes are then the main thread's own: the spooler's thread
    // would be a third busy one, taking turns with the other two on two processors, and beside
    // the rewrite of the records they weigh little where there are more.
    materials.writer.unspool();
    pass.ahead = nullptr;
  }
  if (!write_output(run, pass, materials)) return 1;
  if (!groups_beside && !write_output(run, pass, groups)) return 1;
  run.read_failed = run.read_failed || pass.read_failed;
  if (groups_beside && !beside.join(run)) return 1;
  check_unchanged(run);
  // Every input is closed before an output may replace one: Windows replaces no file that is
  // open.
  run.inputs.clear();
  if (run.read_failed || !standard_output_written()) return 1;
  if (options.strict && (run.warned || options.args_unreadable)) return 1;

  StagedFile* staged[std::size(outputs)];
  for (std::size_t i = 0; i < std::size(outputs); ++i) staged[i] = &outputs[i].staged;
  StagedFile* failed = nullptr;
  if (int error = commit_all(staged, std::size(staged), failed); error != 0) {
    report_cant_write(failed->target(), error);
    return 1;
  }
  return 0;
}

}  // namespace zum
