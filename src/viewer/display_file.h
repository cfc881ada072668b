// The viewer's entry point: one stored file shown page by page until the
// user leaves it. The stored file's first byte is at
// (container_size - textfile_offset); buffer holds 60000 bytes, or is null
// when none could be allocated.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console.h"

namespace zelmor {

void display_file(Console& console, uint8_t* buffer, int64_t magic_production_exe_size,
                  int64_t container_size, const std::string& file_name, const std::string& exe_name,
                  int32_t textfile_size, int32_t textfile_offset, bool cursor_change,
                  bool page_numbers_wanted, uint8_t& foreground, uint8_t& bblue, int16_t& format,
                  int16_t& dos_error);

}  // namespace zelmor
