// The help screens come from the key tables: every key a table binds is
// named in its help, every action says what it does, and the help fits the
// box on a terminal of 24 rows. The keys a screen names on itself (its
// hints) are keys of its table, named as its help names them, and the
// checks every table and hint list is held to refuse what they must.
#include "platform/console/key_help.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>

#include "catalogue/catalogue_hints.h"
#include "catalogue/description_editor.h"
#include "catalogue/menu_selector.h"
#include "platform/console/key_table.h"
#include "viewer/reader_hints.h"
#include "viewer/view_keys.h"

namespace zelmor::test {
namespace {

// Names are separated by ", " in a line's keys.
bool line_names_key(const KeyHelpLine& line, const std::string& name) {
  return (", " + line.keys + ",").find(", " + name + ",") != std::string::npos;
}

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
      if (line_names_key(line, name)) {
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
  expect_every_key_in_help(std::span<const FieldKeyBinding>(kFieldKeys), field_action_help);
}

// The catalogue's help box names the description editor's Ctrl-U and
// Delete after the catalogue's own keys, and still fits the box.
TEST(KeyHelp, TheCataloguesHelpNamesTheDescriptionKeys) {
  const std::vector<KeyHelpLine> lines = catalogue_help_lines();
  const std::vector<std::string> text = key_help_text("Keys of the catalogue", lines);
  EXPECT_LE(text.size(), 20u);
  for (const std::string& row : text) EXPECT_LE(row.size(), 68u) << row;
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2].keys, "Ctrl-U");
  EXPECT_EQ(lines[lines.size() - 2].what, field_action_help(FieldAction::kBlankField));
  EXPECT_EQ(lines.back().keys, "Delete");
  EXPECT_EQ(lines.back().what, field_action_help(FieldAction::kBlankCharacter));
}

// Each hint's text names its key, and the help's line for the hint's
// action names that key too.
template <typename Binding, typename What, typename Hint>
void expect_hints_in_help(std::span<const Binding> table, What what, std::span<const Hint> hints) {
  const std::vector<KeyHelpLine> lines = key_help_lines(table, what);
  for (const Hint& hint : hints) {
    const std::string name = keys::key_name(hint.key);
    SCOPED_TRACE(hint_text(hint));
    EXPECT_NE(hint_text(hint).find(name), std::string::npos);
    EXPECT_EQ(hint_text(hint).find(kKeyNamePlace), std::string::npos);
    bool in_help = false;
    for (const KeyHelpLine& line : lines) {
      if (line.what == what(hint.action)) in_help = line_names_key(line, name);
    }
    EXPECT_TRUE(in_help);
  }
}

TEST(KeyHelp, TheReadersHintsAreKeysOfItsHelp) {
  const std::array hints{kColourKeyHints[0], kColourKeyHints[1], kMarkKeyHint, kEncodingKeyHint};
  expect_hints_in_help(std::span<const ViewKeyBinding>(kViewKeys), view_action_help,
                       std::span<const ViewKeyHint>(hints));
}

TEST(KeyHelp, TheCataloguesHintsAreKeysOfItsHelp) {
  std::vector<MenuKeyHint> hints{kChooseKeyHint, kDescriptionKeyHint};
  hints.insert(hints.end(), kCommandKeyHints.begin(), kCommandKeyHints.end());
  hints.insert(hints.end(), kKeysLineHints.begin(), kKeysLineHints.end());
  expect_hints_in_help(std::span<const KeyBinding>(kMenuKeys), menu_action_help,
                       std::span<const MenuKeyHint>(hints));
}

enum class TryAction { kOne, kTwo };
struct TryBinding {
  keys::KeyPress key;
  TryAction action;
};
constexpr std::array kTryKeys{
    TryBinding{keys::plain_press('a'), TryAction::kOne},
    TryBinding{keys::extended_press('a'), TryAction::kTwo},  // scan code 97: another key
    TryBinding{keys::plain_press('b'), TryAction::kTwo},
};

TEST(KeyTable, EachKeyOnceRefusesAKeyBoundTwice) {
  static_assert(each_key_bound_once(kTryKeys));
  std::array twice = kTryKeys;
  twice[2].key = keys::plain_press('a');
  EXPECT_FALSE(each_key_bound_once(twice));
  twice[2].action = TryAction::kOne;  // even to the same action
  EXPECT_FALSE(each_key_bound_once(twice));
}

TEST(KeyTable, AKeyWithoutARowHasNoAction) {
  EXPECT_EQ(bound_action(kTryKeys, keys::plain_press('b')), TryAction::kTwo);
  EXPECT_EQ(bound_action(kTryKeys, keys::extended_press('a')), TryAction::kTwo);
  EXPECT_EQ(bound_action(kTryKeys, keys::plain_press('c')), std::nullopt);
}

TEST(KeyTable, AHintMustNameOneKeyBoundToWhatItSays) {
  using TryHint = KeyHint<TryAction>;
  const struct {
    const char* what;
    TryHint hint;
    bool follows;
  } cases[] = {
      {"bound to its action", {keys::plain_press('a'), TryAction::kOne, "{} = one"}, true},
      {"the name anywhere", {keys::plain_press('b'), TryAction::kTwo, "<{}>wo"}, true},
      {"bound to another action", {keys::plain_press('a'), TryAction::kTwo, "{} = two"}, false},
      {"a scan code for the letter", {keys::extended_press('b'), TryAction::kTwo, "{}"}, false},
      {"a key without a row", {keys::plain_press('c'), TryAction::kOne, "{} = one"}, false},
      {"no place for the name", {keys::plain_press('a'), TryAction::kOne, "a = one"}, false},
      {"two places", {keys::plain_press('a'), TryAction::kOne, "{} {} = one"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hints_follow_table(kTryKeys, std::array{c.hint}), c.follows) << c.what;
  }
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
