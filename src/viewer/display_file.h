// The viewer's entry point: one stored file shown page by page until the
// user leaves it. The stored file's first byte is at
// (ctx.container_size - textfile_offset).
#pragma once

#include <cstdint>
#include <string>

#include "store/run_context.h"

namespace zelmor {

void display_file(RunContext& ctx, const std::string& file_name, const std::string& exe_name,
                  int32_t textfile_size, int32_t textfile_offset, bool cursor_change,
                  bool page_numbers_wanted, uint8_t& foreground, uint8_t& bblue, int16_t& format,
                  int16_t& dos_error);

}  // namespace zelmor
