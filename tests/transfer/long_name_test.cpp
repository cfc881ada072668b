// The long-name rules as tables: which stored names lost their host name,
// what a host name looks like as a description, and which descriptions the
// export may take back as file names.
#include "transfer/long_name.h"

#include <gtest/gtest.h>

#include "transfer/import_request.h"

namespace zelmor {
namespace {

Entry entry(const std::string& name, const std::string& description) {
  Entry e;
  e.name.assign(padded_name(name));
  e.description.assign(description);
  return e;
}

TEST(LongName, StoredNamesThatLostTheirHostName) {
  struct Case {
    const char* stored;
    const char* host;
    bool differs;
  };
  const Case cases[] = {
      {"README.TXT", "readme.txt", false},  {"README.TXT", "README.TXT", false},
      {"README", "ReadMe", false},          {"APACHE~1.TXT", "Apache License 2.0.txt", true},
      {"README~1.TXT", "Readme.txt", true},  // the second of case-only twins
      {"CON~1.TXT", "con.txt", true},       {"CAF_~1.TXT", "café.txt", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(longname::differs_beyond_case(padded_name(c.stored), c.host), c.differs) << c.host;
  }
}

TEST(LongName, HostNamesAsDescriptions) {
  struct Case {
    std::string host;         // UTF-8
    std::string description;  // code page 437
  };
  const Case cases[] = {
      {"Apache License 2.0.txt", "Apache License 2.0.txt"},
      {"Ünïcödé naïve notes.txt",
       "\x9An\x8B"
       "c\x94"
       "d\x82 na\x8Bve notes.txt"},
      {"Łódź Ōsaka ñ.txt",
       "L\xA2"
       "dz Osaka \xA4.txt"},  // nearest letters where 437 lacks one
      {"日本語.txt", "???.txt"},
      {"a☺b♥.txt", "a?b?.txt"},  // control glyphs of 437 would act, not show
      {"bad\xFF\xC3(.txt",
       "bad??"
       "(.txt"},
      {"cut\xE2\x82", "cut?"},
      {"A name that is longer than twenty-nine cells.txt", "A name that is longer than twe"},
      {"é é é é é é é é é é é é é é é é",
       "\x82 \x82 \x82 \x82 \x82 \x82 \x82 \x82 \x82 \x82 \x82 \x82 \x82 \x82 \x82"},
  };
  for (const auto& c : cases) {
    const std::string got = longname::description_of(c.host);
    EXPECT_EQ(got, c.description.substr(0, kDescriptionLength)) << c.host;
    EXPECT_LE(got.size(), static_cast<size_t>(kDescriptionLength));
  }
}

TEST(LongName, OnlyAnEmptyDescriptionOfARenamedFileIsFilled) {
  struct Case {
    const char* stored;
    const char* description_before;
    const char* host;
    const char* description_after;
  };
  const Case cases[] = {
      {"APACHE~1.TXT", "", "Apache License 2.0.txt", "Apache License 2.0.txt"},
      {"APACHE~1.TXT", "my licence", "Apache License 2.0.txt", "my licence"},
      {"NOTES.TXT", "", "notes.txt", ""},
      {"NOTES.TXT", "", "", ""},
  };
  for (const auto& c : cases) {
    Entry e = entry(c.stored, c.description_before);
    longname::describe(e, c.host);
    EXPECT_EQ(e.description.str(), c.description_after) << c.stored << " " << c.host;
  }
}

TEST(LongName, DescriptionsTheExportTakesBackAsNames) {
  struct Case {
    const char* stored;
    std::string description;  // code page 437
    std::optional<std::string> name;
  };
  const std::string unicode_description = longname::description_of("Ünïcödé naïve notes.txt");
  const Case cases[] = {
      {"APACHE~1.TXT", "Apache License 2.0.txt", "Apache License 2.0.txt"},
      {"RELEAS~2.TXT", "Release notes 2024.txt", "Release notes 2024.txt"},
      {"_N_C_D~1.TXT", unicode_description, "Ünïcödé naïve notes.txt"},
      {"README~1.TXT", "Readme.txt", "Readme.txt"},
      {"LONGF~10.TXT", "longfilename_j.txt", "longfilename_j.txt"},
      // Typed by a user, not the name the alias was made from.
      {"APACHE~1.TXT", "The licence, version 2.txt", std::nullopt},
      {"NOTES.TXT", "Notes about the release.txt", std::nullopt},
      {"NOTES.TXT", "notes.txt", std::nullopt},
      {"README~1.TXT", "readme~1.txt", std::nullopt},  // differs only in case
      {"APACHE~1.TXT", "", std::nullopt},
      // A character the description could not hold, or one it holds only nearly.
      {"___~1.TXT", "???.txt", std::nullopt},
      {"__D_~1.TXT",
       "L\xA2"
       "dz.txt",
       std::nullopt},
      // Cut at 29 cells: the end of the name may be missing.
      {"ANAMET~1", "A name that is longer than tw", std::nullopt},
      // Never a plain file of the current directory.
      {"A_B~1", "a/b", std::nullopt},
      {"A_B~1", "a\\b", std::nullopt},
      {"C_~1", "c:", std::nullopt},
      {"_~1", "..", std::nullopt},
      {"_~1", ".profile", std::nullopt},
      {"TAB~1.TXT", "tab\t.txt", std::nullopt},
      {"TRAILI~1", "trailing.", std::nullopt},
      {"TRAILI~1", "trailing ", std::nullopt},
      {"APACHE~X.TXT", "Apache License 2.0.txt", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(longname::restored_name(entry(c.stored, c.description)), c.name)
        << c.stored << " / " << c.description;
  }
}

}  // namespace
}  // namespace zelmor
