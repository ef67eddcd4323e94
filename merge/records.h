#pragma once
// The write pass's reading of an input file's records, from where the plan left them.
#include <string>
#include <string_view>

#include "common/report.h"
#include "common/writer.h"
#include "merge/run.h"
#include "merge/source.h"
#include "model/lines.h"

namespace zum {

// "can't read NAME: changed during the merge": a file kept open changed since the plan read it,
// so the merge would be part old, part new. Fails the run.
void report_changed(OutputPass& pass, const std::string& name);

// Reads the next part of `source` with read(reader), if there is one; tells a file that changed
// since the plan and a read that failed.
template <class Read>
void read_records(OutputPass& pass, RecordSource& source, Read read) {
  ModelReader reader;
  bool changed = false;
  const bool open = source.open(reader, changed, pass.ahead);
  if (changed) report_changed(pass, source.name());
  if (!open) return;
  read(reader);
  source.close(reader);
  if (reader.failed()) {
    report_cant_read(reader.name(), reader.error(), pass.held);
    pass.read_failed = true;
  }
}

// Tells every file kept open that changed since the plan, once the write pass has read them.
void check_unchanged(Run& run);

// Writes the head of a merged material or group file: a version line, a title, the total and a
// title.
void write_counted_head(Writer& out, std::string_view version, std::string_view count_title,
                        count_t count, std::string_view list_title);

}  // namespace zum
