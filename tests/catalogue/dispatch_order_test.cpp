// What each selector command does to the page state and the record, from
// states where another command would have done something else: a sort from
// any line, Escape, PgUp, and PgDn on the last page (which exports nothing).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>

#include "catalogue/catalogue_dispatch.h"
#include "catalogue/catalogue_fixture.h"
#include "catalogue/catalogue_page.h"

namespace zelmor {
namespace {

using test::CatalogueFixture;

struct OrderCase {
  const char* what;
  bool export_mode;
  int16_t top;
  MenuCommand command;
  // expected
  bool leaves;
  int16_t top_after, line_after;
  bool sorted;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.what;
}

class DispatchOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DispatchOrder, TheCommandDecides) {
  const OrderCase& c = GetParam();
  CatalogueFixture f;
  std::vector<test::Entry> entries = test::numbered_entries(12);
  std::swap(entries[0], entries[1]);  // F02 before F01: a sort by name moves them
  f.store(entries, c.export_mode ? std::vector<std::string>{"export"} : std::vector<std::string>{});
  CatalogueState state;
  state.export_mode = c.export_mode;
  state.top = c.top;
  build_page(*f.container, state);

  std::optional<CatalogueLeave> left;
  const std::optional<int16_t> ended = test::end_code(
      [&] { left = dispatch_command(f.console, *f.container, f.buffer, state, c.command); });
  EXPECT_FALSE(ended.has_value()) << "leaving returns; it does not end the run from inside";
  EXPECT_EQ(left.has_value(), c.leaves);
  if (!c.leaves) {
    EXPECT_EQ(state.top, c.top_after);
    EXPECT_EQ(state.highlighted_line, c.line_after);
  }
  EXPECT_EQ(f.record_on_disk()[1].name.str(), test::padded_name(c.sorted ? "F01.TXT" : "F02.TXT"));
  EXPECT_FALSE(left && left->code) << "the pending code stands";
  EXPECT_FALSE(state.record_changed);
  EXPECT_FALSE(std::filesystem::exists(f.dir.file("F12.TXT"))) << "nothing was exported";
}

constexpr MenuCommand command(MenuAction action, int16_t line) {
  return {action, line};
}

const OrderCase kOrderCases[] = {
    {"a sort from a later page", false, 12, command(MenuAction::kSortByName, 1), false, 1, 1, true},
    {"a sort in export mode", true, 1, command(MenuAction::kSortBySize, 3), false, 1, 1, true},
    {"Escape", false, 12, command(MenuAction::kLeave, 1), true, 0, 0, false},
    {"PgUp", false, 12, command(MenuAction::kPageUp, 1), false, 1, 1, false},
    {"PgDn on the last page", true, 12, command(MenuAction::kPageDown, 1), false, 12, 1, false},
};

INSTANTIATE_TEST_SUITE_P(States, DispatchOrder, ::testing::ValuesIn(kOrderCases));

}  // namespace
}  // namespace zelmor
