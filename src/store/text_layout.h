// The layout of a record's texts taken as a whole, for a writer that
// computes offsets from it (a compaction): such a record is checked first,
// because a layout computed from a damaged one loses texts or, with texts
// counted twice, makes a file larger than any offset can reach.
//
// A record may be laid out anew when every entry in use is sound (see
// entry_span), no two of them share a byte (a text of size 0 holds none),
// and the new offsets fit their 32 bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/entry_list.h"
#include "store/entry_span.h"

namespace zelmor {

// What stops `entries` from being laid out anew in `area` ("entries 3 and 5
// overlap", "entry 4 lies outside the file"); empty when nothing does.
std::string layout_problem(const EntryList& entries, TextArea area);

// One text's bytes, from the old container to the new one.
struct TextMove {
  int64_t from = 0;
  int64_t to = 0;
  int64_t size = 0;
};

// A compaction's new file: the same image and record behind it, with the
// texts in record order from `texts_from` on (behind the header and the
// extension a rebuild writes there) and every offset recomputed; the
// entries keep their places and all their other fields.
struct CompactionPlan {
  std::string refusal;  // layout_problem's answer; the rest is empty when it is not
  EntryList entries;
  std::vector<TextMove> moves;  // in record order
  int64_t new_size = 0;
};

CompactionPlan plan_compaction(const EntryList& entries, TextArea area, int64_t texts_from);

}  // namespace zelmor
