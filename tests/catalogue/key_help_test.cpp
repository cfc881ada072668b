// The help screens come from the key tables: every key a table binds is
// named in its help, every action says what it does, and the help fits the
// box on a terminal of 24 rows.
#include "platform/console/key_help.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "catalogue/menu_selector.h"
#include "viewer/view_keys.h"

namespace zelmor::test {
namespace {

template <typename Binding, typename What>
void expect_every_key_in_help(std::span<const Binding> table, What what) {
  const std::vector<KeyHelpLine> lines = key_help_lines(table, what);
  const std::vector<std::string> text = key_help_text("Keys", lines);
  EXPECT_LE(text.size(), 20u);
  for (const Binding& binding : table) {
    const std::string name = keys::key_name(binding.key);
    SCOPED_TRACE(name);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find("key 0/"), std::string::npos) << "a key without a name";
    bool named = false;
    for (const KeyHelpLine& line : lines) {
      // Names are separated by ", " in a line's keys.
      const std::string keys = ", " + line.keys + ",";
      if (keys.find(", " + name + ",") != std::string::npos) {
        named = true;
        EXPECT_EQ(line.what, what(binding.action));
      }
    }
    EXPECT_TRUE(named);
    EXPECT_STRNE(what(binding.action), "");
  }
  for (const std::string& row : text) EXPECT_LE(row.size(), 68u) << row;
}

TEST(KeyHelp, EveryKeyOfTheReaderIsInItsHelp) {
  expect_every_key_in_help(std::span<const ViewKeyBinding>(kViewKeys), view_action_help);
}

TEST(KeyHelp, EveryKeyOfTheCatalogueIsInItsHelp) {
  expect_every_key_in_help(std::span<const KeyBinding>(kMenuKeys), menu_action_help);
}

TEST(KeyHelp, KeysAreNamedAsTheUserKnowsThem) {
  EXPECT_EQ(keys::key_name(keys::plain_press(keys::kEnter)), "Enter");
  EXPECT_EQ(keys::key_name(keys::plain_press(' ')), "Space");
  EXPECT_EQ(keys::key_name(keys::plain_press(3)), "Ctrl-C");
  EXPECT_EQ(keys::key_name(keys::extended_press(keys::kF3)), "F3");
  EXPECT_EQ(keys::key_name(keys::extended_press(keys::kPgDn)), "PgDn");
  EXPECT_EQ(keys::key_name(keys::plain_press('?')), "?");
}

}  // namespace
}  // namespace zelmor::test
