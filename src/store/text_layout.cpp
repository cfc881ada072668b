// Pairs are looked at in the order of their entry numbers, so the entries a
// refusal names are the same on every run; a record of at most 100 entries
// makes the plain scan of all pairs cheap.
#include "store/text_layout.h"

namespace zelmor {
namespace {

bool share_a_byte(const EntrySpan& a, const EntrySpan& b) {
  return a.size > 0 && b.size > 0 && a.start < b.end() && b.start < a.end();
}

std::string overlap(const EntryList& entries, TextArea area) {
  for (int a = 1; a <= entries.count(); ++a) {
    const EntrySpan first = entry_span(entries[a], area);
    for (int b = a + 1; b <= entries.count(); ++b) {
      if (share_a_byte(first, entry_span(entries[b], area))) {
        return "entries " + std::to_string(a) + " and " + std::to_string(b) + " overlap";
      }
    }
  }
  return {};
}

}  // namespace

std::string layout_problem(const EntryList& entries, TextArea area) {
  for (int k = 1; k <= entries.count(); ++k) {
    // Its bytes cannot be told: moving them would lose them for good.
    if (!entry_span(entries[k], area).sound()) {
      return "entry " + std::to_string(k) + " lies outside the file";
    }
  }
  std::string problem = overlap(entries, area);
  // Sound texts that share no byte lie within the offset of the one furthest
  // from the end, which fits its 32 bits; the sum is checked all the same,
  // as the largest offset the plan writes is that sum.
  if (problem.empty() && entries.bytes_in_use(area) > kLargestOffset) {
    problem = "the texts would lie further than " + std::to_string(kLargestOffset) +
              " bytes from the end";
  }
  return problem;
}

CompactionPlan plan_compaction(const EntryList& entries, TextArea area, int64_t texts_from) {
  CompactionPlan plan;
  plan.refusal = layout_problem(entries, area);
  if (!plan.refusal.empty()) return plan;
  plan.entries = entries;
  plan.new_size = texts_from + entries.bytes_in_use(area);
  int64_t at = texts_from;
  for (int k = 1; k <= entries.count(); ++k) {
    const EntrySpan span = entry_span(entries[k], area);
    plan.moves.push_back({span.start, at, span.size});
    plan.entries.set_offset(k, static_cast<int32_t>(plan.new_size - at));
    at += span.size;
  }
  return plan;
}

}  // namespace zelmor
