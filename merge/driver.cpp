#include "merge/driver.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <string>

#include "merge/description.h"
#include "merge/groups.h"
#include "merge/materials.h"
#include "merge/names.h"
#include "merge/polygons.h"
#include "merge/report.h"
#include "merge/run.h"

namespace zum {

BOOL verbose = 0;
const char* outfile = nullptr;

namespace {

constexpr const char* dflt_outfile = "out.zum";
constexpr const char* zum_ext = "zum";
constexpr const char* ply_ext = "ply";
constexpr const char* mat_ext = "mat";
constexpr const char* grp_ext = "grp";

std::array<tmp_stream*, 6> scratch_files(Run& run) {
  return {&run.vert_tmp, &run.norm_tmp, &run.poly_tmp, &run.mat_tmp, &run.grp_tmp, &run.tex_tmp};
}

bool open_scratch_files(Run& run, Spooler* spooler) {
  for (tmp_stream* scratch : scratch_files(run)) {
    if (int error = scratch->open(spooler); error != 0) {
      report({"can't create temporary file: ", std::strerror(error)});
      return false;
    }
  }
  return true;
}

// A scratch file that could not take its records fails the run: the merge would be short.
bool scratch_files_written(Run& run) {
  for (tmp_stream* scratch : scratch_files(run)) {
    if (scratch->out().failed()) {
      report_write_failure(scratch->out());
      return false;
    }
  }
  return true;
}

void add_to_totals(Run& run, const Input& in) {
  run.vert_total = add_counts(run.vert_total, in.nvert);
  run.norm_total = add_counts(run.norm_total, in.nnorm);
  run.poly_total = add_counts(run.poly_total, in.npoly);
  run.mat_total = add_counts(run.mat_total, in.nmat);
  run.grp_total = add_counts(run.grp_total, in.ngrp);
  run.tex_total = add_counts(run.tex_total, in.ntex);
}

void merge_input(const char* name, Run& run) {
  if (verbose) {
    report({"concating ", name, " to ", run.out_base, ".", zum_ext, ", ", ply_ext, ", ", mat_ext,
            ", ", grp_ext});
  }
  run.in_base = basename(name);
  ModelReader zum_in;
  if (!in_open(zum_in, run.in_base, zum_ext)) return;  // contributes nothing at all
  Input in;
  read_description(zum_in, run, in);
  if (zum_in.failed()) run.read_failed = true;
  add_own_group(run, in, verbose != 0);
  add_to_totals(run, in);
}

bool write_description_file(Run& run, Writer& zum_out) {
  zum_out.line("@ZUM940102");
  const std::pair<const char*, const char*> files[] = {
      {"PLY=", ply_ext}, {"MAT=", mat_ext}, {"GRP=", grp_ext}};
  for (const auto& [tag, ext] : files) {
    zum_out.write(tag);
    zum_out.line(fullname(run.out_base, ext));
  }
  zum_out.write("NTEX=");
  write_int(zum_out, run.tex_total);
  zum_out.put('\n');
  std::unique_ptr<LineReader> textures = run.tex_tmp.lines();
  if (!textures) return false;
  std::string_view name;
  for (count_t cnt = 0; cnt < run.tex_lines; ++cnt) {
    LineReader::Status status = textures->next(name);
    if (status == LineReader::Status::error) {
      report({"can't read ", run.tex_tmp.filename(), ": ", std::strerror(textures->error())});
      return false;
    }
    if (status == LineReader::Status::end) break;
    zum_out.write("TEX[");
    write_int(zum_out, cnt);
    zum_out.write("]=");
    zum_out.line(name);
  }
  return true;
}

// Closes an output after its writer ran; a failed write, the close included, is reported.
bool finish(bool wrote, Writer& out) {
  bool closed = out.close();
  if (!closed) report_write_failure(out);
  return wrote && closed;
}

}  // namespace

int doit(int argc, char** argv) {
  // Writes full buffers while the next are made; declared first, so that every writer below is
  // done with it before its thread is joined, on every way out.
  Spooler spooler;
  Spooler* const spooling = spooler.start() ? &spooler : nullptr;
  Run run;
  if (!open_scratch_files(run, spooling)) return 1;
  run.out_base = basename(outfile != nullptr ? outfile : dflt_outfile);

  for (int i = 0; i < argc; ++i) {
    merge_input(argv[i], run);
    if (!scratch_files_written(run)) return 1;
  }
  run.in_base.clear();

  Writer zum_out, ply_out, mat_out, grp_out;
  for (Writer* out : {&zum_out, &ply_out, &mat_out, &grp_out}) out->spool(spooling);
  if (!out_open(zum_out, run.out_base, zum_ext) || !out_open(ply_out, run.out_base, ply_ext) ||
      !out_open(mat_out, run.out_base, mat_ext) || !out_open(grp_out, run.out_base, grp_ext))
    return 1;
  bool written = finish(write_description_file(run, zum_out), zum_out) &&
                 finish(write_polygon_file(run, ply_out), ply_out) &&
                 finish(write_material_file(run, mat_out), mat_out) &&
                 finish(write_group_file(run, grp_out), grp_out);
  if (!written) return 1;
  return run.read_failed ? 1 : 0;
}

}  // namespace zum
