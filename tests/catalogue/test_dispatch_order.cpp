// The order in which the catalogue tests the selector's outcome: a sort
// code first, then the edit code, Escape, PgUp, PgDn, and Enter last. The
// states below hold several outcomes at once to show which one decides.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "catalogue/catalogue_dispatch.h"
#include "catalogue/catalogue_fixture.h"

namespace zelmor {
namespace {

using test::CatalogueFixture;

struct OrderCase {
  const char* what;
  bool export_mode;
  int16_t top, progfunc, nofunc;
  bool page_up, page_down;
  // expected
  bool ends_run;
  int16_t top_after, progfunc_after;
  bool sorted;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.what;
}

class DispatchOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DispatchOrder, FirstTestThatHoldsDecides) {
  const OrderCase& c = GetParam();
  CatalogueFixture f;
  std::vector<test::Entry> entries = test::numbered_entries(12);
  std::swap(entries[0], entries[1]);  // F02 before F01: a sort by name moves them
  f.store(entries, c.export_mode ? std::vector<std::string>{"export"} : std::vector<std::string>{});
  CatalogueState state;
  state.export_mode = c.export_mode;
  state.top = c.top;
  state.progfunc = c.progfunc;
  state.nofunc = c.nofunc;
  state.requests.page_up_request = c.page_up;
  state.requests.page_down_request = c.page_down;

  bool ended = false;
  try {
    dispatch_command(f.ctx, state);
  } catch (const RunEnded&) {
    ended = true;
  }
  EXPECT_EQ(ended, c.ends_run);
  if (!c.ends_run) {
    EXPECT_EQ(state.top, c.top_after);
    EXPECT_EQ(state.progfunc, c.progfunc_after);
  }
  EXPECT_EQ(f.record_on_disk().names[1].str(), test::padded_name(c.sorted ? "F01.TXT" : "F02.TXT"));
  EXPECT_EQ(f.ctx.err_msg, 0);
  EXPECT_FALSE(state.change_in_colors);
  EXPECT_FALSE(std::filesystem::exists(f.dir.file("F12.TXT"))) << "nothing was exported";
}

const OrderCase kOrderCases[] = {
    {"a sort code beats Escape and paging", false, 12, 0, 'N', true, true, false, 1, 1, true},
    {"a sort in export mode", true, 1, 3, 'S', false, false, false, 1, 1, true},
    {"Escape beats paging", false, 12, 0, 1, true, true, true, 0, 0, false},
    {"PgUp beats PgDn", false, 12, 1, 1, true, true, false, 1, 1, false},
    {"PgDn on the last page beats Enter", true, 12, 1, 1, false, true, false, 12, 1, false},
};

INSTANTIATE_TEST_SUITE_P(States, DispatchOrder, ::testing::ValuesIn(kOrderCases));

}  // namespace
}  // namespace zelmor
