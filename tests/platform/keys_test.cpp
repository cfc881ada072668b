// The key decoder: what terminals send, as the DOS key codes the program
// reads. Sequences are given whole unless the case is about cut-off input.
#include <gtest/gtest.h>

#include <vector>

#include "platform/console/key_decoder.h"

namespace zelmor::keys {
namespace {

// Every key of `input`, decoded as if the input then went quiet.
std::vector<KeyEvent> decode_all(std::string_view input) {
  KeyDecoder decoder;
  decoder.feed(input);
  std::vector<KeyEvent> out;
  while (auto k = decoder.next(true)) out.push_back(*k);
  EXPECT_FALSE(decoder.holds_bytes());
  return out;
}

struct Case {
  std::string_view input;
  std::vector<KeyEvent> keys;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(decode_all(c.input), c.keys) << testing::PrintToString(std::string(c.input));
  }
}

TEST(KeyDecoder, PlainBytes) {
  expect_cases({
      {"a", {'a'}},
      {"Yn", {'Y', 'n'}},
      {"\r", {kEnter}},
      {"\n", {kEnter}},
      {"\r\n", {kEnter}},  // one Enter from a CR LF script
      {"\r\r", {kEnter, kEnter}},
      {"\n\r", {kEnter, kEnter}},
      {"\x7f", {kBackspace}},
      {"\b", {kBackspace}},
      {"\t", {kTab}},
      {"\x03", {kCtrlC}},  // Ctrl-C is a key
      {std::string_view("\0", 1), {extended(kCtrlAt)}},
      {"~", {'~'}},
  });
}

// On a terminal the Enter key sends 13; 10 is Ctrl-J and must not act as
// Enter. Text from a pipe keeps its line ends as Enter.
TEST(KeyDecoder, OnATerminalOnlyThirteenIsEnter) {
  const struct {
    std::string_view input;
    std::vector<KeyEvent> text;
    std::vector<KeyEvent> terminal;
  } cases[] = {
      {"\n", {kEnter}, {10}},
      {"\r", {kEnter}, {kEnter}},
      {"\r\n", {kEnter}, {kEnter}},
      {"a\nb", {'a', kEnter, 'b'}, {'a', 10, 'b'}},
      {"\n\n", {kEnter, kEnter}, {10, 10}},
  };
  for (const auto& c : cases) {
    for (const Source source : {Source::kText, Source::kTerminal}) {
      KeyDecoder decoder(source);
      decoder.feed(c.input);
      std::vector<KeyEvent> got;
      while (auto k = decoder.next(true)) got.push_back(*k);
      EXPECT_EQ(got, source == Source::kText ? c.text : c.terminal)
          << testing::PrintToString(std::string(c.input))
          << (source == Source::kText ? " text" : " terminal");
    }
  }
  EXPECT_EQ(plain_key(10), kEnter);
  EXPECT_EQ(plain_key(10, Source::kTerminal), 10);
  EXPECT_EQ(plain_key(13, Source::kTerminal), kEnter);
}

// However the reads cut the input, a CR LF is one Enter; a LF that follows
// anything but a lone CR is still an Enter of its own.
TEST(KeyDecoder, CrLfIsOneEnterWhereverTheReadsCutIt) {
  const struct {
    std::vector<std::string_view> reads;
    std::vector<KeyEvent> keys;
  } cases[] = {
      {{"y\r", "\n"}, {'y', kEnter}},
      {{"\r", "\ny\r\n"}, {kEnter, 'y', kEnter}},
      {{"\r", "\r\n"}, {kEnter, kEnter}},
      {{"\r", "\r", "\n"}, {kEnter, kEnter}},
      {{"\r", "y", "\n"}, {kEnter, 'y', kEnter}},
      {{"\n", "\n"}, {kEnter, kEnter}},
      {{"\r\n", "\n"}, {kEnter, kEnter}},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    std::vector<KeyEvent> got;
    for (std::string_view read : c.reads) {
      decoder.feed(read);
      while (auto k = decoder.next(false)) got.push_back(*k);
    }
    while (auto k = decoder.next(true)) got.push_back(*k);
    EXPECT_EQ(got, c.keys) << testing::PrintToString(c.reads.size()) << " reads, first "
                           << testing::PrintToString(std::string(c.reads[0]));
  }
}

TEST(KeyDecoder, Utf8CharactersArriveAsCp437Bytes) {
  expect_cases({
      {"é", {0x82}},
      {"Ä", {0x8E}},
      {"ß", {0xE1}},
      {"│", {0xB3}},
      {"\u00A0", {0xFF}},
      {"€", {'?'}},      // not in code page 437
      {"😀", {'?'}},      // four bytes, one key
      {"\x82", {0x82}},  // not UTF-8: the byte as it stands
      {"\xC3", {0xC3}},  // cut off at the end of input
      {"a\xE9z", {'a', 0xE9, 'z'}},
  });
}

TEST(KeyDecoder, EscapeSequences) {
  expect_cases({
      {"\x1b[A", {extended(kUp)}},
      {"\x1b[B", {extended(kDown)}},
      {"\x1b[C", {extended(kRight)}},
      {"\x1b[D", {extended(kLeft)}},
      {"\x1bOA", {extended(kUp)}},
      {"\x1bOD", {extended(kLeft)}},
      {"\x1b[5~", {extended(kPgUp)}},
      {"\x1b[6~", {extended(kPgDn)}},
      {"\x1b[H", {extended(kHome)}},
      {"\x1bOH", {extended(kHome)}},
      {"\x1b[1~", {extended(kHome)}},
      {"\x1b[7~", {extended(kHome)}},
      {"\x1b[F", {extended(kEnd)}},
      {"\x1b[4~", {extended(kEnd)}},
      {"\x1b[8~", {extended(kEnd)}},
      {"\x1b[2~", {extended(kInsert)}},
      {"\x1b[3~", {extended(kDelete)}},
      {"\x1bOP", {extended(kF1)}},
      {"\x1bOS", {extended(62)}},
      {"\x1b[11~", {extended(kF1)}},
      {"\x1b[12~", {extended(kF2)}},
      {"\x1b[15~", {extended(63)}},
      {"\x1b[17~", {extended(64)}},
      {"\x1b[21~", {extended(kF10)}},
      {"\x1b[24~", {extended(134)}},
      {"\x1b[[A", {extended(kF1)}},
      {"\x1b[[E", {extended(63)}},
      {"\x1bOM", {kEnter}},
      {"\x1bOp", {'0'}},  // the keypad in application mode
      {"\x1bOy", {'9'}},
      {"\x1bOk", {'+'}},
      {"\x1bOn", {'.'}},
      {"\x1b[Z", {extended(kShiftTab)}},
  });
}

TEST(KeyDecoder, ModifiedKeysGetTheirOwnCodesNeverThePlainOnes) {
  expect_cases({
      {"\x1b[1;2A", {extended(kUp)}},  // Shift-Up is Up on the PC
      {"\x1b[1;5A", {extended(141)}},
      {"\x1b[1;3B", {extended(160)}},
      {"\x1b[1;5D", {extended(115)}},
      {"\x1b[1;5C", {extended(116)}},
      {"\x1b[5;5~", {extended(132)}},
      {"\x1b[6;3~", {extended(161)}},
      {"\x1b[1;2P", {extended(84)}},
      {"\x1b[11;5~", {extended(94)}},
      {"\x1b[21;3~", {extended(113)}},
      {"\x1bO5A", {extended(141)}},
      {"\x1b[5^", {extended(132)}},
      {"\x1b[2$", {extended(kInsert)}},
  });
}

TEST(KeyDecoder, AltLettersDigitsAndLoneEscape) {
  expect_cases({
      {"\x1bx", {extended(kAltX)}},
      {"\x1bX", {extended(kAltX)}},
      {"\x1bq", {extended(16)}},
      {"\x1b"
       "a",
       {extended(30)}},
      {"\x1bm", {extended(50)}},
      {"\x1b"
       "1",
       {extended(120)}},
      {"\x1b"
       "0",
       {extended(129)}},
      {"\x1b=", {extended(131)}},
      {"\x1b", {kEscape}},
      {"\x1b\x1b", {kEscape, kEscape}},
      {"\x1b\r", {kEscape, kEnter}},
      {"\x1b[", {extended(26)}},  // Alt-[ typed alone
      {"\x1bO", {extended(24)}},
  });
}

TEST(KeyDecoder, UnknownAndBrokenSequencesAreSwallowed) {
  expect_cases({
      {"\x1b[E", {}},            // keypad 5
      {"\x1b[99~", {}},          // no such key
      {"\x1b[?1;2c", {}},        // a terminal's report
      {"\x1b[M", {}},            // not a key
      {"\x1b[1;5", {}},          // cut off at the end of input
      {"\x1b[1\x03", {kCtrlC}},  // broken by a control: the control survives
      {"\x1b[99~x", {'x'}},
      {"\x1b[Ax\x1b[B", {extended(kUp), 'x', extended(kDown)}},
  });
}

TEST(KeyDecoder, PrefixesWaitForMoreUntilTheInputGoesQuiet) {
  for (std::string_view prefix :
       {"\x1b", "\x1b[", "\x1b[1;", "\x1bO", "\x1b[[", "\xC3", "\xE2\x94"}) {
    EXPECT_EQ(decode_key(prefix, false).status, Decoded::Status::kNeedMore)
        << testing::PrintToString(std::string(prefix));
    EXPECT_NE(decode_key(prefix, true).status, Decoded::Status::kNeedMore);
  }
  // A sequence arriving in pieces decodes once whole.
  KeyDecoder decoder;
  decoder.feed("\x1b[");
  EXPECT_FALSE(decoder.next(false));
  decoder.feed("6");
  EXPECT_FALSE(decoder.next(false));
  decoder.feed("~");
  EXPECT_EQ(decoder.next(false), extended(kPgDn));
  EXPECT_FALSE(decoder.holds_bytes());
}

TEST(KeyDecoder, KeyTablesAtTheirEdges) {
  EXPECT_EQ(function_key(1), extended(kF1));
  EXPECT_EQ(function_key(10), extended(kF10));
  EXPECT_EQ(function_key(12, 5), extended(138));
  EXPECT_FALSE(function_key(0));
  EXPECT_FALSE(function_key(13));
  EXPECT_EQ(named_key(Named::kDeleteKey, 5), extended(147));
  EXPECT_FALSE(alt_key('!'));
  EXPECT_FALSE(alt_key(0));
  EXPECT_FALSE(alt_key(0x82));
}

}  // namespace
}  // namespace zelmor::keys
