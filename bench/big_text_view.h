// The viewing every reader benchmark times: the stored text BIG.TXT in
// yellow on blue, opened at `marked_page` (1: the first page).
#pragma once

#include <cstdint>
#include <span>

#include "platform/console/console.h"
#include "text/text_source.h"
#include "viewer/display_file.h"

namespace bench {

inline zelmor::ViewRequest big_text_view(zelmor::Console& console, zelmor::TextSource& source,
                                         std::span<uint8_t> buffer, int32_t size,
                                         uint16_t marked_page) {
  return zelmor::ViewRequest{.console = console,
                             .source = source,
                             .buffer = buffer,
                             .file_name = "BIG.TXT",
                             .textfile_size = size,
                             .foreground = 15,
                             .background = 1,
                             .marked_page = marked_page};
}

}  // namespace bench
