// The program-wide state of one run, owned by the shell and handed down to
// every mode. It lives below the modes, so nothing reaches up into the shell.
//
// Stored file k's first byte is at (container_size - offsets[k]), where
// container_size is the container's size taken together with the record
// under the record lock; stored bytes never move, so that position stays
// true however much other runs append later.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/run_end.h"
#include "store/record.h"

namespace zelmor {

constexpr uint32_t kBufferSize = 60000;

struct RunContext {
  explicit RunContext(Console& console_in) : console(console_in) {}

  Console& console;

  int16_t err_msg = 0;   // pending error code; read by the exit procedure
  int16_t Iocode = 0;    // I/O result last taken
  int16_t DosError = 0;  // status of the last search or file-time call
  uint8_t ch = 0;        // last key read

  std::vector<std::string> params;     // parameters 1..n as typed
  std::string param;                   // first parameter, lower-cased
  std::string exe_name;                // the container's path
  std::string current_directory_path;  // DOS form, for the same-drive rule
  std::string current_request;         // the import request as typed
  std::string request_directory;       // current_request up to its last ":", "\" or "/"

  DosFile thisfile;             // the container, closed between operations
  std::vector<uint8_t> buffer;  // `buf`, kBufferSize bytes once allocated
  uint8_t* buf() { return buffer.data(); }

  file_record_type file_record = blank_record();
  int16_t no_files = 0;

  int64_t magic_production_exe_size = 0;  // size of the program image = record position
  int64_t container_size = 0;             // taken with the record, under its lock
  RecordBytes record_on_disk{};           // the record as this run last read or wrote it

  int ParamCount() const { return static_cast<int>(params.size()); }
  int64_t data_start(int k) const { return container_size - file_record.offsets[k]; }

  // Sets the pending code and ends the run.
  [[noreturn]] void fail(int16_t code) {
    err_msg = code;
    end_the_run(code);
  }
};

}  // namespace zelmor
