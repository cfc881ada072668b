// Moving the directory record between the container and memory.
#pragma once

#include "store/run_context.h"

namespace zelmor {

// Reads the record and the container's size together under a shared lock
// into ctx.file_record / ctx.container_size, counts no_files, and sets
// err_msg to 3 when there is no parameter and no file. Ends the run with 1
// on any failure (missing, unwritable or too short a container).
void read_file_Record(RunContext& ctx);

// Reads the record and the container's size again, without taking a lock:
// for a writer that already holds the container's exclusive lock. Updates
// file_record, no_files, container_size and record_on_disk; ends the run
// with 1 on failure.
void reload_record(RunContext& ctx);

// Writes the whole in-memory record into the file bound to ctx.thisfile at
// ctx.magic_production_exe_size and leaves it closed. Ends the run with 1
// (cannot open), 5 (disk full) or 2 (any other failure).
void write_record(RunContext& ctx);

// The catalogue's write: under the container's exclusive lock, and only when
// the container is still as this run read it (same size, same record bytes);
// otherwise nothing is written and the run ends with 2.
void write_record_if_unchanged(RunContext& ctx);

}  // namespace zelmor
