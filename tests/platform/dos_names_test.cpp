// The 8.3 view's naming rules and the fixed-field wildcard match, as tables.
#include "platform/files/dos_names.h"

#include <gtest/gtest.h>

#include "platform/files/dos_find.h"

namespace zelmor {
namespace {

TEST(Plain83, WhichHostNamesNeedNoAlias) {
  struct Case {
    const char* name;
    bool plain;
  };
  // The limits are eight characters before the dot and three after, and "a-b_c{1}" fills the eight
  // exactly. A device name is refused in any case and with any extension shown here, but only as
  // the whole base, so CONSOLE passes.
  const Case cases[] = {
      {"README.TXT", true},
      {"readme.txt", true},
      {"A", true},
      {"ABCDEFGH.TXT", true},
      {"a-b_c{1}.$$$", true},
      {"X.A", true},
      {"ABCDEFGHI.TXT", false},  // base too long
      {"A.TEXT", false},         // extension too long
      {"A.B.C", false},          // several dots
      {"my file.txt", false},    // space
      {"a+b.txt", false},
      {"a,b", false},
      {"a;b", false},
      {"a=b", false},
      {"a[1].txt", false},
      {"x:y", false},
      {"NAME.", false},            // empty extension after a dot
      {".TXT", false},             // empty base
      {"caf\xC3\xA9.txt", false},  // non-ASCII
      {"CON", false},
      {"con.txt", false},
      {"LPT1.DOC", false},
      {"CLOCK$", false},
      {"CONSOLE", true},
      {"COM5", true},
  };
  for (const auto& c : cases) EXPECT_EQ(dosnames::is_plain_83(c.name), c.plain) << c.name;
}

// The result holds one DOS name per host name at the same index. The input must be sorted, because
// the order decides which twin keeps the plain name and how the aliases are numbered.
TEST(AssignDosNames, PlainNamesAndAliasesInSortedOrder) {
  struct Case {
    std::vector<std::string> hosts;  // sorted bytewise, as a directory read gives them
    std::vector<std::string> dos;
  };
  // An alias drops blanks and all dots but the last, turns other forbidden characters into
  // underscores and cuts the extension to three. So "archive.tar.gz" becomes ARCHIVETAR plus GZ,
  // then ARCHIV~1.GZ. The two bytes of the accented letter give one underscore, and a name left
  // with nothing gets one as its base.
  const Case cases[] = {
      {{"README.TXT", "notes.txt"}, {"README.TXT", "NOTES.TXT"}},
      // The upper-case twin sorts first and keeps the plain name.
      {{"README.TXT", "Readme.txt", "readme.txt"}, {"README.TXT", "README~1.TXT", "README~2.TXT"}},
      {{"CONTRIBUTING.md"}, {"CONTRI~1.MD"}},
      {{"CONTRIBUTING.md", "CONTRIBUTORS.md"}, {"CONTRI~1.MD", "CONTRI~2.MD"}},
      // An alias never takes a name a plain host name already holds.
      {{"LONGNA~1.TXT", "longname1.txt"}, {"LONGNA~1.TXT", "LONGNA~2.TXT"}},
      {{"my file.txt"}, {"MYFILE~1.TXT"}},
      {{"archive.tar.gz"}, {"ARCHIV~1.GZ"}},
      {{"a+b.txt"}, {"A_B~1.TXT"}},
      {{"report.html"}, {"REPORT~1.HTM"}},
      {{"caf\xC3\xA9.txt"}, {"CAF_~1.TXT"}},
      {{"con.txt"}, {"CON~1.TXT"}},
      {{"trailing."}, {"TRAILI~1"}},
      {{" "}, {"_~1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dosnames::assign_dos_names(c.hosts), c.dos) << c.hosts.front();
  }
}

// The caller chooses the number, and only the one name is given, so this form cannot tell whether
// another file already holds the alias.
TEST(NumberedAlias, TheAliasANameGetsWithAGivenNumber) {
  struct Case {
    const char* host;
    int n;
    const char* alias;
  };
  // The tail counts towards the eight characters: ~1 leaves six for the base, ~10 leaves five. In
  // the third row each accented letter becomes an underscore, which gives _N_C_D before the tail.
  const Case cases[] = {
      {"Apache License 2.0.txt", 1, "APACHE~1.TXT"},
      {"Release notes 2024.txt", 2, "RELEAS~2.TXT"},
      {"Ünïcödé naïve notes.txt", 1, "_N_C_D~1.TXT"},
      {"longfilename_j.txt", 10, "LONGF~10.TXT"},
      {"README.TXT", 1, "README~1.TXT"},  // also for a name that needs none
      {"no extension", 3, "NOEXTE~3"},
  };
  for (const auto& c : cases) EXPECT_EQ(dosnames::numbered_alias(c.host, c.n), c.alias) << c.host;
}

TEST(AssignDosNames, TenAliasesOfOneStemShortenTheBase) {
  std::vector<std::string> hosts;
  // The names differ only in their last letter, far beyond the part an alias keeps, so all ten
  // compete for one stem. The loop makes them already sorted, as assign_dos_names expects.
  for (char c = 'a'; c <= 'j'; ++c) hosts.push_back(std::string("longfilename_") + c + ".txt");
  const auto dos = dosnames::assign_dos_names(hosts);
  EXPECT_EQ(dos[0], "LONGFI~1.TXT");
  EXPECT_EQ(dos[8], "LONGFI~9.TXT");
  // The tenth number needs a third character, so the base shrinks from six letters to five and the
  // name stays within eight.
  EXPECT_EQ(dos[9], "LONGF~10.TXT");
}

TEST(AssignDosNames, AliasesAreUniqueAndValid) {
  // Removing blanks and dots makes several of these names alike, and some differ only in case.
  // "a~1" is a plain name that looks like an alias, so its upper-case form must not be given to
  // another file.
  const std::vector<std::string> hosts = {"A B", "A.B.C", "AB", "a b", "a.b.c", "ab", "a~1"};
  const auto dos = dosnames::assign_dos_names(hosts);
  std::set<std::string> seen(dos.begin(), dos.end());
  // A set keeps one copy of equal names, so any duplicate alias would make it smaller than the
  // list.
  EXPECT_EQ(seen.size(), dos.size());
  for (const auto& name : dos) EXPECT_TRUE(dosnames::is_plain_83(name)) << name;
}

TEST(FixedFields, PatternsAndNames) {
  struct Case {
    const char* text;
    const char* fields;
  };
  // The result is eleven characters, eight for the base and three for the extension, padded with
  // blanks and without the dot. A star fills the rest of its field with question marks and
  // whatever follows it there is ignored, so the B in "A*B.TXT" has no effect.
  const Case cases[] = {
      {"*.TXT", "????????TXT"},
      {"*", "????????   "},
      {"*.", "????????   "},
      {"*.*", "???????????"},
      {"A?.T*", "A?      T??"},
      {"A*B.TXT", "A???????TXT"},
      {"readme.txt", "README  TXT"},
      {"README", "README     "},
      {"LONGFILENAME.TEXT", "LONGFILETEX"},
  };
  for (const auto& c : cases) EXPECT_EQ(dosnames::fixed_fields(c.text), c.fields) << c.text;
}

TEST(WildcardMatch, DosFieldRules) {
  const char* names[] = {"README.TXT", "README", "A.TXT",  "AB.TXT",
                         "ABC.TXT",    "A.T",    "AB.TEX", "A.XT"};
  struct Row {
    const char* pattern;
    // The letters line up with names by index, so a name added there needs a letter in every row;
    // without it the loop would read past the string's end.
    const char* expected;  // one Y or . per name above
  };
  const Row rows[] = {
      {"*.TXT", "Y.YYY..."}, {"*", ".Y......"},      {"*.", ".Y......"},
      {"*.*", "YYYYYYYY"},   {"A?.T*", "..YY.YY."},  {"A*B.TXT", "..YYY..."},
      {"*.txt", "Y.YYY..."}, {"readme", ".Y......"}, {"?????.TXT", "..YYY..."},
      {"A??.T", ".....Y.."},
  };
  for (const auto& row : rows) {
    for (size_t i = 0; i < std::size(names); ++i) {
      EXPECT_EQ(dos_wildcard_match(row.pattern, names[i]), row.expected[i] == 'Y')
          << row.pattern << " vs " << names[i];
    }
  }
}

}  // namespace
}  // namespace zelmor
