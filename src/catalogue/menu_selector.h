// The menu selector: a column of up to eleven lines with a highlight bar,
// driven by the keyboard until the user picks a line or gives a command.
// Its outcome comes back only through numberfunc, progfunc and the page
// requests; letters count only as plain characters, never as scan codes.
#pragma once

#include <cstdint>
#include <string>

#include "store/record.h"
#include "store/run_context.h"

namespace zelmor {

constexpr int kMenuLines = 11;

// Eleven lines of at most 80 characters, numbered 1..11.
using layout = OneBased<std::string, kMenuLines>;

// Set by the selector on PgUp and PgDn; the caller clears them before each call.
struct PageRequests {
  bool page_up_request = false;
  bool page_down_request = false;
};

// Command codes the selector leaves in numberfunc.
constexpr int16_t kSortByName = 'N';
constexpr int16_t kSortByDate = 'D';
constexpr int16_t kSortBySize = 'S';
constexpr int16_t kEditDescription = 100;

// Preconditions: 1 <= progfunc <= numberfunc <= 11; every line fits on its row.
// On return numberfunc holds the line count or a command code, and progfunc
// the highlighted line, or 0 after Escape.
void helpmenubar(RunContext& ctx, int16_t menucolor, int16_t startx, int16_t starty,
                 int16_t& numberfunc, layout functlist, int16_t& progfunc, PageRequests& requests);

}  // namespace zelmor
